// The application object, the form base and the central error display.
#include "Forms.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include <new>

#include "report/Messages.h"
#include "rtl/SysUtils.h"

// Carries a form from loading to the event loop and brings exceptions thrown in event handlers to
// one place. Loaded scales a form's design geometry to the real font, Run shows the main form, and
// notify turns what a handler throws into a message. Errors and notices end in a modal box unless
// a replaceable display function takes them. This pointer is set by the application's constructor
// and cleared by its destructor; the message functions allow for it being null.
TApplication* Application = nullptr;

namespace {

// "Tahoma", 11 pixels high at 96 dpi (8 points): where Tahoma is missing the style hint picks the
// platform's sans-serif font at the same size.
QFont DesignFont(const QWidget* AWidget) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  // The added 48 rounds to the nearest pixel: 11 at 96 dpi, 14 at 120, 17 at 144.
  font.setPixelSize((11 * AWidget->logicalDpiY() + 48) / 96);
  return font;
}

// Rounds to the nearest for values of zero or more: 7 * 15 / 13 gives 111 / 13, so 8. The product
// is a plain int and has to fit one.
int MulDiv(int AValue, int ANumerator, int ADenominator) {
  return (AValue * ANumerator + ADenominator / 2) / ADenominator;
}

TErrorDisplay& ErrorDisplay() {
  static TErrorDisplay display;
  return display;
}

TMessageDisplay& MessageDisplay() {
  static TMessageDisplay display;
  return display;
}

// The first local file, or empty when the data holds none; while dragging this is enough to tell
// whether a drop would be of use.
QString LocalFileOf(const QMimeData* AData) {
  if (AData == nullptr || !AData->hasUrls()) return {};
  for (const QUrl& url : AData->urls()) {
    if (url.isLocalFile()) return url.toLocalFile();
  }
  return {};
}

QStringList LocalFilesOf(const QMimeData* AData) {
  QStringList files;
  if (AData == nullptr || !AData->hasUrls()) return files;
  for (const QUrl& url : AData->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

// The program's message boxes. As on Windows, Ctrl+C copies the caption, the text and the button
// between dashed lines, and the text can be selected with the mouse: a path in an error is often
// what the user wants to paste somewhere.
class TMessageBox : public QMessageBox {
public:
  TMessageBox(QMessageBox::Icon AIcon, const QString& ACaption, const QString& AText, QWidget* AOwner)
      : QMessageBox(AIcon, ACaption, AText, QMessageBox::Ok, AOwner) {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
  }

protected:
  void keyPressEvent(QKeyEvent* AEvent) override {
    // Other keys keep their usual meaning, such as Escape closing the box.
    if (!AEvent->matches(QKeySequence::Copy)) {
      QMessageBox::keyPressEvent(AEvent);
      return;
    }
    const QString line = QStringLiteral("---------------------------\n");
    QString copied = line + windowTitle() + u'\n' + line + text() + u'\n' + line;
    // The "&" that marks a button's shortcut letter is not part of the text shown, so it is left
    // out of the copy.
    for (const QAbstractButton* button : buttons()) copied += button->text().remove(u'&') + QStringLiteral("   ");
    QGuiApplication::clipboard()->setText(copied + u'\n' + line);
  }
};

// Watches a form and its children for dragged files and puts the first dropped one into the target
// edit. Drags without a local file pass on to the widget under the mouse, so dropping plain text
// into an edit still works.
class TFileDropFilter : public QObject {
public:
  TFileDropFilter(QObject* AParent, QLineEdit* ATarget, TFilesDropped AOnFiles)
      : QObject(AParent), FTarget(ATarget), FOnFiles(std::move(AOnFiles)) {}

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    switch (AEvent->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(AEvent);
        if (LocalFileOf(drag->mimeData()).isEmpty()) break;
        drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(AEvent);
        QStringList files = LocalFilesOf(drop->mimeData());
        if (files.isEmpty()) break;
        drop->acceptProposedAction();
        // The callback gets all the files and returns those left for the edit; an empty list
        // leaves the edit's text as it was.
        if (FOnFiles) files = FOnFiles(files);
        if (!files.isEmpty()) FTarget->setText(files.constFirst());
        return true;
      }
      default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  QLineEdit* FTarget;
  TFilesDropped FOnFiles;
};

}  // namespace

// --- TForm ---

TForm::TForm(QWidget* AParent) : QWidget(AParent) {}

// Call this once per form, after its children have their design geometry: a second call would
// scale the scaled sizes again.
void TForm::Loaded() {
  setFont(DesignFont(this));
  // Measured after setFont, since the ratio of this height to the design height is the scale for
  // everything below.
  const int textHeight = QFontMetrics(font()).height();
  const auto scale = [textHeight](int AValue) { return MulDiv(AValue, textHeight, kDesignTextHeight); };
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Windows of their own are not laid out in the form, and a "PlacedByOwner" child is positioned
    // by the widget it belongs to.
    if (child->isWindow() || child->property("PlacedByOwner").toBool()) continue;
    const QRect r = child->geometry();
    child->setGeometry(scale(r.x()), scale(r.y()), scale(r.width()), scale(r.height()));
  }
  resize(scale(width()), scale(height()));
}

// --- TApplication ---

TApplication::TApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) { Application = this; }

TApplication::~TApplication() {
  // The forms go first, while Application still points to this object.
  FForms.clear();
  Application = nullptr;
}

void TApplication::Initialize() {
  setWindowIcon(QIcon(QStringLiteral(":/quorvelhash.png")));
  setDesktopFileName(QStringLiteral("org.example.quorvel.hash"));
}

int TApplication::Run() {
  if (FMainForm != nullptr && FShowMainForm) {
    FMainForm->show();
    FocusFirstControl(FMainForm);
  }
  return exec();
}

QString TApplication::Title() const { return TitleFromExecutable(applicationFilePath()); }

// Nothing caught here reaches Qt's event loop, so the program goes on after a failed command. The
// handlers are tried in order, which is why std::bad_alloc has to stand before std::exception, its
// base.
bool TApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const EAbort&) {
    // a silent abort: the command ends without a message
  } catch (const Exception& e) {
    ShowErrorMessage(QString::fromStdU16String(e.Message()));
  } catch (const std::bad_alloc&) {
    ShowErrorMessage(QStringLiteral("Out of memory"));
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromUtf8(e.what()));
  }
  return false;
}

QString TitleFromExecutable(const QString& APath) {
  QString name = QFileInfo(APath).fileName();
  // Cut at the first period, not the last: "HASH.v2.bin" becomes "Hash". The first letter keeps
  // its case and the rest is lowered.
  const auto period = name.indexOf(u'.');
  if (period >= 0) name.truncate(period);
  return name.left(1) + name.mid(1).toLower();
}

void ShowErrorMessage(const QString& AMessage) {
  const QString text = QString::fromStdU16String(DisplayedMessage(AMessage.toStdU16String()));
  const QString caption = Application != nullptr ? Application->Title() : QString();
  // An installed display replaces the box altogether, so nothing modal opens.
  if (ErrorDisplay()) {
    ErrorDisplay()(text, caption);
    return;
  }
  QWidget* owner = QApplication::activeWindow();
  TMessageBox box(QMessageBox::Critical, caption, text, owner);
  box.exec();
}

void MessageDlg(const QString& AMessage, TMsgDlgType AType) {
  const QString caption = Application != nullptr ? Application->Title() : QString();
  if (MessageDisplay()) {
    MessageDisplay()(AMessage, caption, AType);
    return;
  }
  QWidget* owner = QApplication::activeWindow();
  TMessageBox box(AType == TMsgDlgType::mtWarning ? QMessageBox::Warning : QMessageBox::Information, caption, AMessage,
                  owner);
  box.exec();
}

// Hands back the display that was set, so that a caller can put it back later.
TErrorDisplay SetErrorDisplay(TErrorDisplay ADisplay) {
  TErrorDisplay previous = std::move(ErrorDisplay());
  ErrorDisplay() = std::move(ADisplay);
  return previous;
}

void ShowMessage(const QString& AMessage) { MessageDlg(AMessage, TMsgDlgType::mtInformation); }

TMessageDisplay SetMessageDisplay(TMessageDisplay ADisplay) {
  TMessageDisplay previous = std::move(MessageDisplay());
  MessageDisplay() = std::move(ADisplay);
  return previous;
}

void FocusFirstControl(QWidget* AForm) {
  // The focus chain is a ring, so coming back to the form means that no control qualified and the
  // focus stays where it was.
  for (QWidget* w = AForm->nextInFocusChain(); w != nullptr && w != AForm; w = w->nextInFocusChain()) {
    if (w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus) != 0) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void AcceptFileDrops(QWidget* AForm, QLineEdit* ATarget, TFilesDropped AOnFiles) {
  auto* filter = new TFileDropFilter(AForm, ATarget, std::move(AOnFiles));  // owned by the form
  AForm->setAcceptDrops(true);
  AForm->installEventFilter(filter);
  // Children that accept drops themselves, as line edits do, would get the event before the form,
  // so each is filtered too. Only children that exist at this call are covered.
  for (QWidget* child : AForm->findChildren<QWidget*>()) child->installEventFilter(filter);
}
