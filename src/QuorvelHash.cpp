// The program's main block: the application object, the one form, the message loop. A file named
// on the command line (as a file manager's "Open With" names it) is hashed at once; several files
// (or --files) open the Files window on them; --check and --create open the Check window and the
// Create dialog instead.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "main/main.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: quorvelhash [OPTION]... [FILE]\n"
    "  or:  quorvelhash [--files] FILE FILE... \n"
    "  or:  quorvelhash --check [CHECKSUM-FILE]...\n"
    "  or:  quorvelhash --create [PATH]...\n"
    "Show the name, the size and the checksums of a file in a window: CRC-16, CRC-32, MD2, MD4,\n"
    "MD5 and SHA-1, each as upper-case hexadecimal. With FILE, the window opens with FILE as its\n"
    "file name and hashes it at once. With several files, the Files window lists them and hashes\n"
    "them side by side with the algorithms chosen there (MD5, SHA-1 and SHA-256 at first).\n"
    "\n"
    "      --check    open the Check window on the checksum files named (SHA256SUMS, NAME.sha256,\n"
    "                 .md5, .sfv, ...) and check the files they list, found from each checksum\n"
    "                 file's folder; with none named, choose one in a file dialog first\n"
    "      --create   open the Create Checksum File dialog on the files and folders named (folders\n"
    "                 with every file under them)\n"
    "      --files    open the Files window on the files and folders named (folders with every\n"
    "                 file under them), even on one or none\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             the arguments after it are names, not options\n"
    "\n"
    "Qt's own options (-platform, -display, -style, ...) are accepted as well.\n";

constexpr int kExitUsage = 2;

// Whether --help or --version is asked for before any "--": answered before the window system is
// needed, so that both work where there is no display.
std::string_view InfoOption(int AArgc, char** AArgv) {
  for (int i = 1; i < AArgc; ++i) {
    const std::string_view arg = AArgv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help" || arg == "--version") return arg;
  }
  return {};
}

// The text reaches standard output whole, or the program says why not and fails, as coreutils does
// ("write error: No space left on device").
int PrintInformation(std::string_view AText) {
  errno = 0;
  if (std::fwrite(AText.data(), 1, AText.size(), stdout) == AText.size() && std::fflush(stdout) == 0) return 0;
  const int error = errno;
  std::fprintf(stderr, "quorvelhash: write error%s%s\n", error != 0 ? ": " : "",
               error != 0 ? StringToUTF8(SysErrorMessage(error)).c_str() : "");
  return 1;
}

int UsageError(const char* AMessage, const char* AArgument) {
  std::fprintf(stderr, "quorvelhash: %s '%s'\nTry 'quorvelhash --help' for more information.\n", AMessage, AArgument);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string_view info = InfoOption(argc, argv); !info.empty()) {
    return PrintInformation(info == "--version" ? "quorvelhash " QUORVEL_VERSION "\n" : kHelp);
  }

  TApplication application(argc, argv);
  // Qt has taken its own options out of argv; what is left is ours. The name is taken as bytes:
  // one that is not UTF-8 keeps its bytes through the edit to the file's opening.
  enum class TMode { Hash, Check, Create, Files } mode = TMode::Hash;
  QStringList names;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(argv[i], "--check") == 0 || std::strcmp(argv[i], "--create") == 0 ||
                           std::strcmp(argv[i], "--files") == 0)) {
      const TMode asked = argv[i][2] == 'f' ? TMode::Files : argv[i][3] == 'h' ? TMode::Check : TMode::Create;
      if (mode != TMode::Hash && mode != asked) {
        return UsageError("--check, --create and --files cannot go together:", argv[i]);
      }
      if (mode == TMode::Hash && !names.isEmpty() && asked != TMode::Files) {
        return UsageError("a file to hash cannot go with", argv[i]);
      }
      mode = asked;
    } else if (options && argv[i][0] == '-' && argv[i][1] != '\0') {
      return UsageError("unknown option", argv[i]);
    } else {
      names << QString::fromStdU16String(UTF8ToString(argv[i]));
    }
  }

  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  // Two files or more are the Files window's: one row each, hashed side by side.
  if (mode == TMode::Hash && names.size() > 1) mode = TMode::Files;
  if (mode != TMode::Hash) {
    // The program starts on the window asked for and ends when it closes; the form is not shown.
    Application->SetShowMainForm(false);
    if (mode == TMode::Check && names.isEmpty()) {
      // The file dialog first, once the message loop runs; cancelled, the program ends.
      QMetaObject::invokeMethod(Form1, "CheckChecksumFileOrQuit", Qt::QueuedConnection);
    } else if (mode == TMode::Check) {
      TForm1::OpenCheckWindow(names);
    } else if (mode == TMode::Files) {
      TForm1::OpenFilesWindow(names);
    } else {
      TForm1::OpenCreateDialog(names);
    }
  } else if (!names.isEmpty()) {
    const QString& fileName = names.constFirst();
    Form1->eFileName->setText(fileName);
    // As if the user pressed "Hash": the command runs once the window is shown, and its errors go
    // to the central error display.
    Form1->buHash->click();
  }
  return Application->Run();
}
