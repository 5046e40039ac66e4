// The QR-code window: a data URL decoded and shown once per distinct code,
// the capture timer, closing with the operator's confirmation; and the
// network settings window applied to the browser and the settings file.
#include "automation/FrmQRCode.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "automation/FrmConfigNetWork.h"
#include "tests/automation/AutomationFakes.h"
#include "tests/support/QtTestApp.h"

namespace tmx::test {
namespace {

// Decodes the picture while building the message, so the flags in FResult are already set when a
// test reads them or hands the message to the form. The tags argument is a bit mask, with one bit
// per tag number: 1u << TQR_Http marks the message as TQR_Http alone.
TQrCodeClass QrMessage(const std::string& url, unsigned tags = 0) {
  TQrCodeClass qr;
  qr.FResult = std::make_unique<TResultQRCodeClass>();
  qr.FResult->FAQrCode = url;
  qr.FTags = tags;
  ProcessQRCodeImage(*qr.FResult);
  return qr;
}

class FrmQRCodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // The last code seen is kept outside the form and outlives it, so it is cleared here;
    // otherwise a code shown by one test could count as a repeat in the next.
    ClearLastQrcodeCtr();
    SetRAzaverDialogs(&dialogs_);
    form_ = std::make_unique<TFrmQRCode>();
    form_->OnTimerGetQrCode = [this] { ++captures_; };
  }
  void TearDown() override {
    // The form is destroyed while the fake dialogs are still installed, so a question asked on the
    // way out still reaches them. The pointer is then cleared because dialogs_ dies with the
    // fixture.
    form_->FPodeFechar = true;
    form_.reset();
    SetRAzaverDialogs(nullptr);
  }
  // The message owns its result through a unique_ptr and is taken by value, so callers pass a
  // temporary or move a named one in. Each callback adds one entry to shown_: its size counts the
  // codes shown.
  void Show(TQrCodeClass qr) {
    form_->ProcessQrCode(qr, [this](const TResultQRCodeClass& r) { shown_.push_back(r.FAQrCodeSucess); });
  }

  FakeDialogs dialogs_;
  std::unique_ptr<TFrmQRCode> form_;
  int captures_ = 0;
  std::vector<bool> shown_;  // OnGetQrCode, with whether the picture was decoded
};

TEST_F(FrmQRCodeTest, EachDistinctCodeIsDecodedAndShownOnce) {
  const std::string a = PngDataUrl(1), b = PngDataUrl(2);
  Show(QrMessage(a));
  EXPECT_EQ(shown_, std::vector<bool>{true});
  // The form itself is never shown here, so isVisible would be false for both pictures;
  // isVisibleTo asks only whether each would appear along with the form.
  EXPECT_TRUE(form_->Timg_QrCode->isVisibleTo(form_.get()));
  EXPECT_FALSE(form_->Timg_Animacao->isVisibleTo(form_.get()));
  EXPECT_EQ(form_->Timg_QrCode->pixmap().size(), QSize(120, 120));
  EXPECT_EQ(form_->windowTitle(), "Aponte seu celular agora!");
  Show(QrMessage(a));  // the same code again: nothing
  EXPECT_EQ(shown_.size(), 1u);
  Show(QrMessage(b));
  EXPECT_EQ(shown_.size(), 2u);
  // With the last code forgotten, b counts as new again and the count goes from 2 to 3.
  ClearLastQrcodeCtr();
  Show(QrMessage(b));
  EXPECT_EQ(shown_.size(), 3u);
}

TEST_F(FrmQRCodeTest, QrCodeMessagesAreProcessedOnceAWindowExists) {
  const std::string line = R"({"name":"getQrCode","result":{"AQrCode":")" + PngDataUrl(4) + R"("}})";
  // Built from the raw message line, without QrMessage: the constructor has to find the tag and
  // fill in the result itself.
  TQrCodeClass qr(line);
  EXPECT_TRUE(qr.HasTag(TQR_Data));
  ASSERT_TRUE(qr.FResult);
  EXPECT_TRUE(qr.FResult->AQrCodeQuestion());
  Show(std::move(qr));
  EXPECT_EQ(shown_, std::vector<bool>{true});
}

TEST_F(FrmQRCodeTest, ASmallOrBrokenCodeCountsAsChangedButIsNotDecoded) {
  TQrCodeClass small = QrMessage("data:image/png;base64,iVBORw0KGgo=");
  // Changed and decoded are separate flags. A new code whose picture fails still reaches the
  // callback, with false, and leaves the label without a pixmap.
  EXPECT_TRUE(small.FResult->FAImageDif);
  EXPECT_FALSE(small.FResult->FAQrCodeSucess);
  EXPECT_FALSE(small.FResult->AQrCodeQuestion());
  Show(std::move(small));
  EXPECT_EQ(shown_, std::vector<bool>{false});
  EXPECT_TRUE(form_->Timg_QrCode->pixmap().isNull());
  // Asterisks are outside the base64 alphabet, so this payload yields no picture however long it
  // is.
  TQrCodeClass broken = QrMessage("data:image/png;base64," + std::string(4000, '*'));
  EXPECT_FALSE(broken.FResult->FAQrCodeSucess);
  EXPECT_TRUE(broken.FResult->FAImageDif);
}

TEST_F(FrmQRCodeTest, HttpAndImageTagsHideTheWindow) {
  // Shown first, so that being invisible afterwards proves the message hid it. The code is new and
  // valid, yet the callback must stay silent.
  form_->show();
  Show(QrMessage(PngDataUrl(3), 1u << TQR_Http));
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(FrmQRCodeTest, DesktopPresentationCapturesAtOnceThenEveryTwoSeconds) {
  form_->ShowForm(Ft_Desktop);
  EXPECT_TRUE(form_->isVisible());
  // No event loop has run yet, so this capture comes from ShowForm itself and not from a timer
  // tick.
  EXPECT_EQ(captures_, 1);
  EXPECT_EQ(form_->Timer()->interval(), 2000);
  EXPECT_TRUE(form_->Timer()->isActive());
  form_->hide();
  EXPECT_FALSE(form_->Timer()->isActive());
  form_->ShowForm(Ft_Http);  // hidden presentation: captures without showing
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(captures_, 2);
  EXPECT_TRUE(form_->Timer()->isActive());
}

TEST_F(FrmQRCodeTest, ClosingAsksAndOnlyHidesWhileTheConsoleLives) {
  int closes = 0;
  // Counts completed closes only: of the two close() calls below, the refused one must not add to
  // it.
  form_->FCLoseForm = [&](TFrmQRCode*) { ++closes; };
  form_->ShowForm(Ft_Desktop);
  dialogs_.answer = false;
  form_->close();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(form_->Timer()->isActive());
  EXPECT_EQ(dialogs_.shown.back(), "Confirm: Cancelar entrada ao Servidor de serviço?");
  dialogs_.answer = true;
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(form_->Timer()->isActive());
  EXPECT_EQ(closes, 1);
}

// Records what the settings window asks of the browser. ApplyNetwork leaves current alone, so a
// test compares the settings it started from with those in applied.
class FakeNetworkBrowser : public INetworkBrowser {
 public:
  TNetworkSettings Network() const override { return current; }
  void ApplyNetwork(const TNetworkSettings& s) override { applied.push_back(s); }
  void UpdatePreferences() override { ++preferences; }
  bool Conectado() const override { return connected; }
  void ReloaderWeb() override { ++reloads; }
  TNetworkSettings current;
  std::vector<TNetworkSettings> applied;
  int preferences = 0, reloads = 0;
  bool connected = true;
};

class FrmConfigNetWorkTest : public FrmQRCodeTest {
 protected:
  void TearDown() override {
    // The hook is a global, so the real modal exec is put back; a lambda left behind would answer
    // for the window in later tests.
    ExecNetWorkDialog = [](TFrmConfigNetWork& form) { return form.exec(); };
    FrmQRCodeTest::TearDown();
  }
  ScopedEngine engine_;
  FakeNetworkBrowser browser_;
};

TEST_F(FrmConfigNetWorkTest, SavedSettingsAreAppliedAndWrittenToTheSettingsFile) {
  browser_.current.ProxyScheme = 2;
  browser_.current.ProxyServer = "old";
  // Stands in for the modal loop: fills in the fields as an operator would, presses OK and returns
  // the result that exec would have given.
  ExecNetWorkDialog = [](TFrmConfigNetWork& form) {
    EXPECT_EQ(form.windowTitle(), "Configuração de LAN");
    EXPECT_EQ(form.ProxySchemeCb->currentText(), "SOCKS5");
    EXPECT_EQ(form.ProxyServerEdt->text(), "old");
    // The combo index is the stored value: index 3 here is expected back as ProxyType 3, and index
    // 1 below replaces the scheme 2 that was shown as SOCKS5.
    form.ProxyTypeCbx->setCurrentIndex(3);
    form.ProxyServerEdt->setText("10.0.0.1");
    form.ProxyPortEdt->setText("3128");
    form.ProxyPasswordEdt->setText("s3gredo");
    form.HeaderNameEdt->setText("X-Loja");
    form.HeaderValueEdt->setText("1");
    form.ProxySchemeCb->setCurrentIndex(1);
    form.BntOkClick();
    return form.result();
  };
  EXPECT_TRUE(ConfigureNetWork(browser_));
  ASSERT_EQ(browser_.applied.size(), 1u);
  const TNetworkSettings& s = browser_.applied[0];
  EXPECT_EQ(s.ProxyType, 3);
  EXPECT_EQ(s.ProxyPort, 3128);
  EXPECT_EQ(s.ProxyScheme, 1);
  // Not touched in the window above, yet it must still be applied and written.
  EXPECT_EQ(s.MaxConnectionsPerProxy, 32);
  EXPECT_EQ(browser_.preferences, 1);
  EXPECT_EQ(browser_.reloads, 1);
  // Compared as a whole, so the order of the writes counts too. Fields left empty are written with
  // an empty value rather than skipped.
  const std::vector<std::string> expected = {
      "Config NetWork|ProxyType|3",           "Config NetWork|ProxyServer|10.0.0.1",
      "Config NetWork|ProxyPort|3128",        "Config NetWork|ProxyUsername|",
      "Config NetWork|ProxyPassword|s3gredo", "Config NetWork|ProxyScriptURL|",
      "Config NetWork|ProxyByPassList|",      "Config NetWork|CustomHeaderName|X-Loja",
      "Config NetWork|CustomHeaderValue|1",   "Config NetWork|MaxConnectionsPerProxy|32",
      "Config NetWork|ProxyScheme|1"};
  EXPECT_EQ(engine_.config.iniWrites, expected);
}

TEST_F(FrmConfigNetWorkTest, CancelOrAnsweringNoChangesNothing) {
  ExecNetWorkDialog = [](TFrmConfigNetWork& form) {
    form.ProxyServerEdt->setText("x");
    return int(QDialog::Rejected);
  };
  // True after a cancel as well, so the return value does not tell whether anything was saved;
  // only the browser's records and the file writes do.
  EXPECT_TRUE(ConfigureNetWork(browser_));
  dialogs_.answer = false;
  ExecNetWorkDialog = [](TFrmConfigNetWork& form) {
    form.BntOkClick();  // "No": the window stays open
    EXPECT_EQ(form.result(), 0);
    return form.result();
  };
  EXPECT_TRUE(ConfigureNetWork(browser_));
  EXPECT_TRUE(browser_.applied.empty());
  EXPECT_TRUE(engine_.config.iniWrites.empty());
  EXPECT_EQ(browser_.reloads, 0);
}

}  // namespace
}  // namespace tmx::test
