// The application object, the form base and the central error display.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;

// A form built from a stored form description. The description's positions and sizes are pixels at
// 96 dpi for a font whose text height is 13 (the design font, "Tahoma" at 11 pixels); Loaded
// applies the design font and scales every position and size, the client size included, by the
// ratio of the real text height to 13. Controls keep their places when the form is resized.
class TForm : public QWidget {
  Q_OBJECT

public:
  static constexpr int kDesignTextHeight = 13;

  explicit TForm(QWidget* AParent = nullptr);

protected:
  // Called by a descendant once its form description is loaded.
  void Loaded();
};

class TApplication : public QApplication {
  Q_OBJECT

public:
  TApplication(int& AArgc, char** AArgv);
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The application icon (which every window shows) and the desktop entry's name.
  void Initialize();
  // The main form owns the task-bar button. Every top-level window on Linux desktops has its own
  // entry and there is no hidden application window, so this is already so; it is kept for the
  // start-up order.
  void SetMainFormOnTaskBar(bool AValue) { FMainFormOnTaskBar = AValue; }
  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }

  // Creates a form owned by the application; the first one created is the main form.
  template <class TFormClass>
  void CreateForm(TFormClass*& VReference) {
    auto form = std::make_unique<TFormClass>();
    VReference = form.get();
    if (FMainForm == nullptr) FMainForm = form.get();
    FForms.push_back(std::move(form));
  }
  QWidget* MainForm() const { return FMainForm; }
  // Whether Run shows the main form (it does not when the program starts on another window).
  void SetShowMainForm(bool AValue) { FShowMainForm = AValue; }

  // Shows the main form with the focus on its first control and processes events until the last
  // window closes.
  int Run();

  // The executable's file name without its folder, cut before its first period, every character
  // after the first in lower case: the caption of the error display.
  QString Title() const;

  // Every exception that leaves an event handler ends here: EAbort silently, any other through
  // the central error display; then events are processed on.
  bool notify(QObject* AReceiver, QEvent* AEvent) override;

private:
  bool FMainFormOnTaskBar = false;
  bool FShowMainForm = true;
  QWidget* FMainForm = nullptr;
  std::vector<std::unique_ptr<QWidget>> FForms;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;

// The title rule applied to an executable's path.
QString TitleFromExecutable(const QString& APath);

// Shows AMessage in the central error display: one modal message box with the period rule applied
// to the text, the application's title as its caption, the stop icon and one OK button.
void ShowErrorMessage(const QString& AMessage);

// Replaces what ShowErrorMessage shows (tests capture the text and caption instead of a real
// box); an empty one restores the message box. Returns the one it replaced.
using TErrorDisplay = std::function<void(const QString& AText, const QString& ACaption)>;
TErrorDisplay SetErrorDisplay(TErrorDisplay ADisplay);

// The icon of a message: a warning (something does not match) or information.
enum class TMsgDlgType { mtWarning, mtInformation };

// Shows AMessage as it is in a modal message box with the application's title as its caption, the
// icon of AType and one OK button; Ctrl+C copies it as in the error display.
void MessageDlg(const QString& AMessage, TMsgDlgType AType);
// MessageDlg with the information icon.
void ShowMessage(const QString& AMessage);
// Replaces what MessageDlg shows, as SetErrorDisplay does for errors.
using TMessageDisplay = std::function<void(const QString& AText, const QString& ACaption, TMsgDlgType AType)>;
TMessageDisplay SetMessageDisplay(TMessageDisplay ADisplay);

// Gives the focus to the first control of AForm in tab order.
void FocusFirstControl(QWidget* AForm);

// The files of a drop that the form opens itself; it returns those left for the edit.
using TFilesDropped = std::function<QStringList(const QStringList& AFiles)>;

// Dropping a file from a file manager onto AForm or any of its controls puts its full path into
// ATarget; other drops (text onto an edit) behave as the control makes them. With AOnFiles, the
// files dropped go to it first, and the first of those it leaves goes into ATarget.
void AcceptFileDrops(QWidget* AForm, QLineEdit* ATarget, TFilesDropped AOnFiles = {});
