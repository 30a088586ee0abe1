/*
 * Builds and runs an alert window for each call to Run, which can show an optional icon, a bold
 * message, a smaller explanation and three push buttons. The three MessageDialogButton objects are
 * only models: Run copies their caption, default, cancel and visibility into fresh PushButtons. A
 * button's action stores its model in result_ and hides the window, which ends the modal run.
 * MessageDialogWindow links the window back to the dialog, so FromWindow can find it, and both
 * sides clear their links when Run ends or the dialog is destroyed. window_ is set only while Run
 * is showing, so Push does nothing at other times.
 */
#include "framework/MessageDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <algorithm>

#include "framework/Graphics.h"
#include "framework/ImageWell.h"
#include "framework/PushButton.h"
#include "framework/StaticText.h"
#include "framework/Testing.h"
#include "framework/Window.h"

namespace fw {

namespace {

// The dialog is always kWidth wide, so the text wraps within kWidth minus the margins and the icon
// column.
constexpr int kMargin = 20, kWidth = 440, kIcon = 48, kButtonHeight = 24;

// For the standard icons that the style cannot supply, only Caution gets a drawn fallback. Any
// other icon then returns nullptr and Run lays the text out from the left margin.
PicturePtr IconPicture(int icon) {
  QStyle::StandardPixmap which = QStyle::SP_MessageBoxInformation;
  if (icon == MessageDialog::GraphicCaution) which = QStyle::SP_MessageBoxWarning;
  if (icon == MessageDialog::GraphicStop) which = QStyle::SP_MessageBoxCritical;
  if (icon == MessageDialog::GraphicQuestion) which = QStyle::SP_MessageBoxQuestion;
  QImage img;
  if (QApplication::style()) img = QApplication::style()->standardIcon(which).pixmap(kIcon, kIcon).toImage();
  if (img.isNull() && icon == MessageDialog::GraphicCaution) {
    // A plain caution triangle when the desktop offers no icon.
    img = QImage(kIcon, kIcon, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tri;
    tri.moveTo(kIcon / 2.0, 2);
    tri.lineTo(kIcon - 2, kIcon - 4);
    tri.lineTo(2, kIcon - 4);
    tri.closeSubpath();
    p.fillPath(tri, QColor(240, 190, 0));
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(QPointF(kIcon / 2.0, 16), QPointF(kIcon / 2.0, 30));
    p.drawPoint(QPointF(kIcon / 2.0, 37));
  }
  if (img.isNull()) return nullptr;
  return Picture::FromImage(img.convertToFormat(QImage::Format_ARGB32));
}

// Measures with a Graphics that has no painter, only to obtain the font for this size and weight.
// The 100000-pixel-tall box lets the word-wrapped text grow without clipping, and the 2 extra
// pixels add slack.
int TextHeight(const std::string& text, double size, bool bold, int width) {
  if (text.empty()) return 0;
  fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
  probe.TextSize(size);
  probe.Bold(bold);
  QFontMetrics fm(probe.CurrentFont());
  QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, QString::fromStdString(text));
  return r.height() + 2;
}

}  // namespace

class MessageDialogWindow : public Window {
 public:
  explicit MessageDialogWindow(MessageDialog* d) : dialog(d) {}
  MessageDialog* dialog;
};

// By default only OK shows and it is the default button; Cancel is hidden but already marked as
// the cancel button.
MessageDialog::MessageDialog()
    : action_(std::make_shared<MessageDialogButton>()),
      cancel_(std::make_shared<MessageDialogButton>()),
      alternate_(std::make_shared<MessageDialogButton>()) {
  action_->Caption("OK");
  action_->Default(true);
  cancel_->Caption("Cancel");
  cancel_->Visible(false);
  cancel_->Cancel(true);
  alternate_->Caption("Don't Save");
  alternate_->Visible(false);
}

// Clearing the back-link means FromWindow returns nullptr for a window that outlives this dialog.
MessageDialog::~MessageDialog() {
  if (window_) window_->dialog = nullptr;
}

MessageDialog* MessageDialog::FromWindow(Window& w) {
  auto* mw = dynamic_cast<MessageDialogWindow*>(&w);
  return mw ? mw->dialog : nullptr;
}

Window* MessageDialog::DialogWindow() const { return window_.get(); }

MessageDialogButtonPtr MessageDialog::ShowModal() { return Run(nullptr); }

MessageDialogButtonPtr MessageDialog::ShowModalWithin(Window* parent) { return Run(parent); }

// Maps a model to its control by name, because the PushButtons are separate objects created by
// Run.
void MessageDialog::Push(const MessageDialogButtonPtr& button) {
  if (!window_ || !button) return;
  const char* name = button == action_ ? "ActionButton" : button == cancel_ ? "CancelButton"
                     : button == alternate_ ? "AlternateActionButton" : nullptr;
  if (!name) return;
  if (auto* b = dynamic_cast<PushButton*>(window_->Control(name))) b->Push();
}

MessageDialogButtonPtr MessageDialog::Run(Window* parent) {
  // Clears any earlier choice, so a new run cannot return the previous answer.
  result_ = nullptr;
  auto w = std::make_shared<MessageDialogWindow>(this);
  window_ = w;
  w->Frame(parent ? Window::FrameType::Sheet : Window::FrameType::ModalDialog);
  w->Title(title_);
  w->Resizeable(false);

  int textLeft = kMargin;
  int bottom = kMargin;
  PicturePtr iconPic = icon_ == GraphicNone ? nullptr : IconPicture(icon_);
  if (iconPic) {
    auto well = w->Add<ImageWell>("Icon", kMargin, kMargin, kIcon, kIcon);
    well->Image(iconPic);
    // With an icon, textLeft is 20+48+16 = 84 and textWidth is 440-84-20 = 336. Without one,
    // textWidth is 400.
    textLeft = kMargin + kIcon + 16;
    bottom = kMargin + kIcon;
  }
  int textWidth = kWidth - textLeft - kMargin;
  int top = kMargin;
  int mh = std::max(TextHeight(message_, 13, true, textWidth), 16);
  auto msg = w->Add<StaticText>("Message", textLeft, top, textWidth, mh);
  msg->Bold(true);
  msg->Multiline(true);
  msg->Text(message_);
  top += mh;
  if (!explanation_.empty()) {
    top += 8;
    int eh = TextHeight(explanation_, 11, false, textWidth);
    auto ex = w->Add<StaticText>("Explanation", textLeft, top, textWidth, eh);
    ex->TextSize(11);
    ex->Multiline(true);
    ex->Text(explanation_);
    top += eh;
  }
  // Buttons go below whichever is lower, the text or the icon. For example, an icon ending at 68
  // with an 18-pixel message ending at 38 gives buttonsTop = 68+20 = 88.
  int buttonsTop = std::max(top, bottom) + kMargin;

  // Action rightmost, cancel to its left, the alternate action apart at the left.
  bool anyCancel = cancel_->Visible() || alternate_->Visible();
  int right = kWidth - kMargin;
  auto addButton = [&](const MessageDialogButtonPtr& model, const char* name, int left) {
    fw::Graphics probe(static_cast<QPainter*>(nullptr), 0, 0);
    // A button is at least 80 pixels wide, otherwise the caption's width plus 28. "OK" gets 80.
    int bw = std::max(80, QFontMetrics(probe.CurrentFont()).horizontalAdvance(QString::fromStdString(model->Caption())) + 28);
    // A negative left means right-aligned at the current right edge. Each visible button then
    // pulls right in by its width plus 12, so OK sits at 340 and Cancel at 248. Hidden buttons are
    // still created, so Push can find them, but they do not move right.
    if (left < 0) left = right - bw;
    auto b = w->Add<PushButton>(name, left, buttonsTop, bw, kButtonHeight);
    b->Caption(model->Caption());
    b->Default(model->Default());
    // A lone button also answers Escape and the close box: dismissing the alert acknowledges it.
    b->Cancel(model->Cancel() || (model == action_ && !anyCancel));
    b->Visible(model->Visible());
    // Only a weak reference goes into the control's closure; if the model is gone, the choice
    // stored is empty.
    std::weak_ptr<MessageDialogButton> weak = model;
    b->Action = [this, weak] {
      result_ = weak.lock();
      if (window_) window_->Hide();
    };
    return bw;
  };
  if (action_->Visible()) right -= addButton(action_, "ActionButton", -1) + 12;
  else addButton(action_, "ActionButton", -1);
  if (cancel_->Visible()) right -= addButton(cancel_, "CancelButton", -1) + 12;
  else addButton(cancel_, "CancelButton", -1);
  addButton(alternate_, "AlternateActionButton", kMargin);

  w->Width(kWidth);
  w->Height(buttonsTop + kButtonHeight + kMargin);

  testing::RecordMessage(message_, explanation_, parent != nullptr);
  if (parent)
    w->ShowModalWithin(parent);
  else
    w->ShowModal();
  // Closed by the window manager with no visible cancel button: the alert was acknowledged.
  if (!result_ && !cancel_->Visible()) result_ = action_;
  // Any other close without a choice counts as Cancel.
  if (!result_) result_ = cancel_;
  // Ends the link both ways, so Push and FromWindow stop reaching this dialog once the run is
  // over.
  window_ = nullptr;
  w->dialog = nullptr;
  return result_;
}

}  // namespace fw
