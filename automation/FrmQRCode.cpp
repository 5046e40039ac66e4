/*
 * Shows the login's QR code and decides which captures are worth showing. A timer asks for a
 * capture through a callback, and the answer comes back as a message whose result is compared with
 * the last text seen in the process, then Base64-decoded into image bytes. The window later
 * rebuilds the picture from those bytes and swaps it with a loading animation. The first window
 * built installs the comparison as a hook on the message class, so a window must exist before
 * messages are processed this way.
 */
#include "automation/FrmQRCode.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <mutex>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"

namespace tmx {

namespace {

constexpr std::size_t kDataUrlPrefix = 22;  // "data:image/png;base64,"
constexpr std::size_t kSmallestCode = 3000;

// Guards the remembered text, which is shared by the whole process and not owned by a window. Hold
// it for each access to LastQrText.
std::mutex& LastQrLock() {
  static std::mutex lock;
  return lock;
}
std::string& LastQrText() {
  static std::string text;
  return text;
}

// The loading picture: a ring of dots.
QPixmap LoadingPicture() {
  QPixmap picture(64, 64);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(32, 32);
  for (int i = 0; i < 8; ++i) {
    // Opacity climbs from 60 for the first dot to 60 + 7 * 24 = 228 for the last, which gives the
    // ring its direction; eight turns of 45 degrees close the circle.
    p.setBrush(QColor(40, 160, 80, 60 + i * 24));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(0, -22), 5, 5);
    p.rotate(45);
  }
  return picture;
}

}  // namespace

void ClearLastQrcodeCtr() {
  std::lock_guard<std::mutex> guard(LastQrLock());
  LastQrText().clear();
}

void ProcessQRCodeImage(TResultQRCodeClass& result) {
  {
    // Compare and store happen under one lock, so two threads can't both take the same text as
    // new. The text is stored before decoding: a code that is too short or fails to decode is not
    // tried again until another one arrives or the memory is cleared.
    std::lock_guard<std::mutex> guard(LastQrLock());
    if (result.FAQrCode == LastQrText()) {
      result.FAImageDif = false;
      return;
    }
    LastQrText() = result.FAQrCode;
  }
  result.FAImageDif = true;
  result.FAQrCodeSucess = false;
  result.FImageStream.clear();
  try {
    const std::string line =
        (result.FAQrCode.size() > kDataUrlPrefix ? result.FAQrCode.substr(kDataUrlPrefix) : std::string()) +
        "\n";
    // The added line break counts: 2999 Base64 characters make 3000 and stop here, 3000 make 3001
    // and go on.
    if (line.size() <= kSmallestCode) return;
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(line).trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return;
    // Must be filled before CreateImage, which reads the bytes from the result.
    result.FImageStream = decoded.decoded.toStdString();
    QImage picture;
    result.FAQrCodeSucess = CreateImage(result, picture);
  } catch (const std::exception&) {
    result.FAQrCodeSucess = false;
  }
}

bool CreateImage(const TResultQRCodeClass& result, QImage& picture) {
  if (result.FImageStream.empty()) return false;
  return picture.loadFromData(reinterpret_cast<const uchar*>(result.FImageStream.data()),
                              int(result.FImageStream.size()));
}

void InstallQrCodeProcessing() {
  TQrCodeClass::ProcessQRCodeImage = &ProcessQRCodeImage;
}

TFrmQRCode::TFrmQRCode(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  // From the first QR-code window on, every QR-code message is processed.
  InstallQrCodeProcessing();
  setWindowTitle("RAzaver - Carregando QRCode...");
  resize(311, 304);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  Timg_QrCode = new QLabel(this);
  Timg_QrCode->setObjectName("Timg_QrCode");
  Timg_QrCode->setAlignment(Qt::AlignCenter);
  Timg_Animacao = new QLabel(this);
  Timg_Animacao->setObjectName("Timg_Animacao");
  Timg_Animacao->setAlignment(Qt::AlignCenter);
  Timg_Animacao->setPixmap(LoadingPicture());
  layout->addWidget(Timg_QrCode);
  layout->addWidget(Timg_Animacao);
  FTimerGetQrCode.setInterval(300);
  QObject::connect(&FTimerGetQrCode, &QTimer::timeout, [this] {
    Protegido("TFrmQRCode.TimerGetQrCode", [this] {
      if (OnTimerGetQrCode) OnTimerGetQrCode();
    });
  });
  hide();
  SetView(Timg_Animacao);
}

TFrmQRCode::~TFrmQRCode() {
  FTimerGetQrCode.stop();
  FTimerGetQrCode.disconnect();
}

// The label is matched by object name; null or any label other than the animation selects the QR
// view. Going back to the animation also drops the old picture.
void TFrmQRCode::SetView(QLabel* image) {
  const bool animation =
      image && image->objectName().compare(Timg_Animacao->objectName(), Qt::CaseInsensitive) == 0;
  Timg_Animacao->setVisible(animation);
  Timg_QrCode->setVisible(!animation);
  if (!animation) {
    setWindowTitle(QString::fromStdString(MsgText(MSG_PointYourPhone)));
  } else {
    setWindowTitle(QString::fromStdString(MsgText(MSG_LoadingQrCode)));
    Timg_QrCode->clear();
  }
  Timg_QrCode->adjustSize();
  adjustSize();
}

// Clearing FShow re-arms FormShow. The desktop type reaches it through show() and showEvent; other
// types call it directly, so captures run without the window appearing.
void TFrmQRCode::ShowForm(TFormQrCodeType PFormQrCodeType) {
  FFormQrCodeType = PFormQrCodeType;
  FShow = false;
  FTimerGetQrCode.setInterval(300);
  if (FFormQrCodeType == Ft_Desktop)
    show();
  else
    FormShow();
}

void TFrmQRCode::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

// Once per ShowForm: one capture at once, then every 2000 ms.
void TFrmQRCode::FormShow() {
  if (FShow) return;
  // Set before the capture runs, so a show event raised from inside the handler returns at once.
  FShow = true;
  if (OnTimerGetQrCode) OnTimerGetQrCode();
  FTimerGetQrCode.setInterval(2000);
  FTimerGetQrCode.start();
}

void TFrmQRCode::hideEvent(QHideEvent* e) {
  // Other types capture while hidden, so hiding must not stop their timer.
  if (FFormQrCodeType == Ft_Desktop) FTimerGetQrCode.stop();
  QDialog::hideEvent(e);
}

void TFrmQRCode::closeEvent(QCloseEvent* e) {
  if (!FPodeFechar) {
    // Without a dialog provider the close counts as confirmed. A refusal leaves the window and its
    // timer as they were.
    IRAzaverDialogs* dialogs = RAzaverDialogs();
    if (dialogs && !dialogs->Confirm(MsgText(MSG_AskCancelConnect))) {
      e->ignore();
      return;
    }
    FTimerGetQrCode.stop();
    hide();
    // The handler must not delete this window: the timer and the window are still used after it
    // returns.
    if (FCLoseForm) FCLoseForm(this);
  }
  FTimerGetQrCode.stop();
  hide();
  if (FPodeFechar)
    e->accept();
  else
    e->ignore();  // closing only hides while the console window lives
}

void TFrmQRCode::ProcessQrCode(TQrCodeClass& qrCode,
                               const std::function<void(const TResultQRCodeClass&)>& onGetQrCode) {
  // Tested before the result, so these tags hide the window even when the message carries none.
  if (qrCode.HasTag(TQR_Http) || qrCode.HasTag(TQR_Img)) {
    hide();
    return;
  }
  // A repeated code ends here, leaving the picture alone and the callback uncalled.
  if (!qrCode.FResult || !qrCode.FResult->FAImageDif) return;
  try {
    qrCode.FResult->FInjectWorking = true;
    QImage picture;
    CreateImage(*qrCode.FResult, picture);
    // Set before SetView, which sizes the label and the window to their content.
    Timg_QrCode->setPixmap(QPixmap::fromImage(picture));
    SetView(Timg_QrCode);
    if (onGetQrCode) onGetQrCode(*qrCode.FResult);
  } catch (...) {
    // The window keeps what it showed; the next capture tries again.
  }
}

}  // namespace tmx
