/*
 * Lets the operator edit the browser's proxy and custom header settings in a modal form, then
 * carries a confirmed edit to the browser and the settings file. ConfigureNetWork drives the
 * sequence: Load fills the widgets from the browser's current settings, the form runs, and Values
 * reads the widgets back into one struct. That struct is applied to the browser before it is
 * saved, and a connected page is reloaded last. Between Load and Values the widgets alone hold the
 * edited settings.
 */
#include "automation/FrmConfigNetWork.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "automation/LogAtendimentos.h"
#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverTranslator.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/Exception.h"

namespace tmx {

namespace {

QString Msg(TRAzaverMsg m) {
  return QString::fromStdString(MsgText(m));
}
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
// Qt converts through UTF-8 both here and in Q, so accented text survives the trip from Load to
// Values.
std::string S(const QLineEdit* e) {
  return e->text().toStdString();
}

}  // namespace

TFrmConfigNetWork::TFrmConfigNetWork(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(Msg(MSG_NetLanSettings));
  resize(450, 412);
  auto* proxy = new QGroupBox(" Proxy ", this);
  auto* form = new QFormLayout(proxy);
  ProxyTypeCbx = new QComboBox(proxy);
  // The index of the chosen entry is itself the ProxyType that is applied and saved, so reordering
  // or inserting entries would change the meaning of settings already stored.
  ProxyTypeCbx->addItems({"Direct", "Autodetect", "System", "Fixed servers", "PAC script"});
  ProxySchemeCb = new QComboBox(proxy);
  ProxySchemeCb->addItems({"HTTP", "SOCKS4", "SOCKS5"});
  ProxyServerEdt = new QLineEdit(proxy);
  ProxyPortEdt = new QLineEdit("80", proxy);
  ProxyPortEdt->setMaxLength(5);
  // The pattern also accepts empty text, so the field can be cleared while typing. The edit owns
  // the validator and frees it.
  ProxyPortEdt->setValidator(new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), ProxyPortEdt));
  ProxyUsernameEdt = new QLineEdit(proxy);
  ProxyPasswordEdt = new QLineEdit(proxy);
  ProxyPasswordEdt->setEchoMode(QLineEdit::Password);
  ProxyScriptURLEdt = new QLineEdit(proxy);
  ProxyByPassListEdt = new QLineEdit(proxy);
  MaxConnectionsPerProxyEdt = new QSpinBox(proxy);
  // The spin box clamps whatever Load passes in: a stored 3 shows as 7, and accepting the form
  // then saves 7.
  MaxConnectionsPerProxyEdt->setRange(7, 99);
  MaxConnectionsPerProxyEdt->setValue(32);
  form->addRow(Msg(MSG_NetType), ProxyTypeCbx);
  form->addRow(Msg(MSG_NetServer), ProxyServerEdt);
  form->addRow(Msg(MSG_NetProtocol), ProxySchemeCb);
  form->addRow(Msg(MSG_NetPort), ProxyPortEdt);
  form->addRow(Msg(MSG_NetUser), ProxyUsernameEdt);
  form->addRow(Msg(MSG_NetPassword), ProxyPasswordEdt);
  form->addRow(Msg(MSG_NetAutoConfigScript), ProxyScriptURLEdt);
  form->addRow(new QLabel(Msg(MSG_NetNoProxyFor), proxy));
  form->addRow(ProxyByPassListEdt);
  form->addRow(Msg(MSG_NetMaxConnectionsPerProxy), MaxConnectionsPerProxyEdt);
  auto* header = new QGroupBox(Msg(MSG_NetCustomHeaders), this);
  auto* headerForm = new QFormLayout(header);
  HeaderNameEdt = new QLineEdit(header);
  HeaderValueEdt = new QLineEdit(header);
  headerForm->addRow(Msg(MSG_NetHeaderName), HeaderNameEdt);
  headerForm->addRow(Msg(MSG_NetHeaderValue), HeaderValueEdt);
  BntOk = new QPushButton(Msg(MSG_NetSave), this);
  BntCancel = new QPushButton(Msg(MSG_NetCancel), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BntOk);
  buttons->addWidget(BntCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(proxy);
  layout->addWidget(header);
  layout->addLayout(buttons);
  // Saving goes through BntOkClick, which decides whether the form closes; cancelling rejects at
  // once without a question.
  connect(BntOk, &QPushButton::clicked, this,
          [this] { Protegido("TFrmConfigNetWork.Ok", [this] { BntOkClick(); }); });
  connect(BntCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmConfigNetWork::Load(const TNetworkSettings& s) {
  // Values other than 1 and 2 fall back to HTTP, so a stored 7 selects index 0 and the box is
  // never left without a selection.
  ProxySchemeCb->setCurrentIndex(s.ProxyScheme == 1 || s.ProxyScheme == 2 ? s.ProxyScheme : 0);
  ProxyTypeCbx->setCurrentIndex(s.ProxyType);
  ProxyServerEdt->setText(Q(s.ProxyServer));
  ProxyPortEdt->setText(QString::number(s.ProxyPort));
  ProxyUsernameEdt->setText(Q(s.ProxyUsername));
  ProxyPasswordEdt->setText(Q(s.ProxyPassword));
  ProxyScriptURLEdt->setText(Q(s.ProxyScriptURL));
  ProxyByPassListEdt->setText(Q(s.ProxyByPassList));
  HeaderNameEdt->setText(Q(s.CustomHeaderName));
  HeaderValueEdt->setText(Q(s.CustomHeaderValue));
  MaxConnectionsPerProxyEdt->setValue(s.MaxConnectionsPerProxy);
}

TNetworkSettings TFrmConfigNetWork::Values() const {
  TNetworkSettings s;
  s.ProxyType = ProxyTypeCbx->currentIndex();
  s.ProxyServer = S(ProxyServerEdt);
  s.ProxyPort = ProxyPortEdt->text().toInt();  // digits only; an empty text is 0
  s.ProxyUsername = S(ProxyUsernameEdt);
  s.ProxyPassword = S(ProxyPasswordEdt);
  s.ProxyScriptURL = S(ProxyScriptURLEdt);
  s.ProxyByPassList = S(ProxyByPassListEdt);
  s.CustomHeaderName = S(HeaderNameEdt);
  s.CustomHeaderValue = S(HeaderValueEdt);
  s.MaxConnectionsPerProxy = MaxConnectionsPerProxyEdt->value();
  const int scheme = ProxySchemeCb->currentIndex();
  s.ProxyScheme = scheme == 1 || scheme == 2 ? scheme : 0;
  return s;
}

// Without a registered dialogs object there is nobody to ask, so the form is accepted directly. A
// refusal keeps it open with the edits intact and returns the focus to the first field.
void TFrmConfigNetWork::BntOkClick() {
  IRAzaverDialogs* dialogs = RAzaverDialogs();
  if (!dialogs || dialogs->Confirm(MsgText(MSG_NetAskApply)))
    accept();
  else
    ProxyTypeCbx->setFocus();
}

std::function<int(TFrmConfigNetWork&)> ExecNetWorkDialog = [](TFrmConfigNetWork& form) {
  return form.exec();
};

bool ConfigureNetWork(INetworkBrowser& browser) {
  TFrmConfigNetWork form;
  form.Load(browser.Network());
  // Cancelling counts as success: nothing is applied or written, and the caller cannot tell it
  // from a completed save.
  if (ExecNetWorkDialog(form) != QDialog::Accepted) return true;
  const TNetworkSettings s = form.Values();
  // Applied before anything is saved and not rolled back: if a later step throws, the browser
  // object keeps these values although the result is false.
  browser.ApplyNetwork(s);
  try {
    browser.UpdatePreferences();
    IRAzaverEngineConfig* config = EngineConfig();
    // Throwing sends a missing settings object down the same path as a failed update or write.
    if (!config) throw Exception("no settings file");
    const char* section = "Config NetWork";
    // Every value is stored as text, so SOCKS5 is written as "2". The keys must stay in step with
    // whatever reads this section.
    const std::pair<const char*, std::string> values[] = {
        {"ProxyType", std::to_string(s.ProxyType)},
        {"ProxyServer", s.ProxyServer},
        {"ProxyPort", std::to_string(s.ProxyPort)},
        {"ProxyUsername", s.ProxyUsername},
        {"ProxyPassword", s.ProxyPassword},
        {"ProxyScriptURL", s.ProxyScriptURL},
        {"ProxyByPassList", s.ProxyByPassList},
        {"CustomHeaderName", s.CustomHeaderName},
        {"CustomHeaderValue", s.CustomHeaderValue},
        {"MaxConnectionsPerProxy", std::to_string(s.MaxConnectionsPerProxy)},
        {"ProxyScheme", std::to_string(s.ProxyScheme)},
    };
    // Keys are written one at a time, so a throw midway leaves the earlier ones updated.
    for (const auto& [key, value] : values) config->UpdateIniFile(section, key, value);
    // The reload comes after the preferences are updated and the writes are done, so a failed save
    // does not disturb the open page.
    if (browser.Conectado()) browser.ReloaderWeb();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tmx
