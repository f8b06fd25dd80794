// The program's main block: the application object, the one form, the message loop. A file named
// on the command line (as a file manager's "Open With" names it) is hashed at once.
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
    "Show the name, the size and the checksums of a file in a window: CRC-16, CRC-32, MD2, MD4,\n"
    "MD5 and SHA-1, each as upper-case hexadecimal. With FILE, the window opens with FILE as its\n"
    "file name and hashes it at once.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "  --             the argument after it is the file name\n"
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

int UsageError(const char* AMessage, const char* AArgument) {
  std::fprintf(stderr, "quorvelhash: %s '%s'\nTry 'quorvelhash --help' for more information.\n", AMessage, AArgument);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string_view info = InfoOption(argc, argv); !info.empty()) {
    if (info == "--version") {
      std::printf("quorvelhash %s\n", QUORVEL_VERSION);
    } else {
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  TApplication application(argc, argv);
  // Qt has taken its own options out of argv; what is left is ours. The name is taken as bytes:
  // one that is not UTF-8 keeps its bytes through the edit to the file's opening.
  const char* fileName = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && argv[i][0] == '-' && argv[i][1] != '\0') {
      return UsageError("unknown option", argv[i]);
    } else if (fileName != nullptr) {
      return UsageError("only one file can be opened; extra argument", argv[i]);
    } else {
      fileName = argv[i];
    }
  }

  Application->Initialize();
  Application->SetMainFormOnTaskBar(true);
  Application->CreateForm(Form1);
  if (fileName != nullptr) {
    Form1->eFileName->setText(QString::fromStdU16String(UTF8ToString(fileName)));
    // As if the user pressed "Hash": the command runs once the window is shown, and its errors go
    // to the central error display.
    Form1->buHash->click();
  }
  return Application->Run();
}
