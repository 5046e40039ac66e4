// The network settings window: the browser component's proxy and custom
// header edited, applied to the browser and kept in the settings file's
// section "Config NetWork".
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tmx {

// The proxy and header settings of the browser component.
struct TNetworkSettings {
  int ProxyType = 0;  // Direct, Autodetect, System, Fixed servers, PAC script
  std::string ProxyServer;
  int ProxyPort = 80;
  std::string ProxyUsername, ProxyPassword, ProxyScriptURL, ProxyByPassList;
  std::string CustomHeaderName, CustomHeaderValue;
  int MaxConnectionsPerProxy = 32;
  int ProxyScheme = 0;  // 0 HTTP, 1 SOCKS4, 2 SOCKS5
};

// What the window needs of the console window's browser component.
class INetworkBrowser {
 public:
  virtual ~INetworkBrowser() = default;
  virtual TNetworkSettings Network() const = 0;
  // Sets the values in the order type, server, port, user, password, script
  // address, bypass list, header name, header value, maximum connections,
  // scheme.
  virtual void ApplyNetwork(const TNetworkSettings& settings) = 0;
  virtual void UpdatePreferences() = 0;
  virtual bool Conectado() const = 0;
  // Reloads the page bypassing the cache.
  virtual void ReloaderWeb() = 0;
};

class TFrmConfigNetWork : public QDialog {
 public:
  explicit TFrmConfigNetWork(QWidget* parent = nullptr);

  void Load(const TNetworkSettings& settings);
  TNetworkSettings Values() const;
  // "Salvar": closes with OK once the operator confirms.
  void BntOkClick();

  QComboBox *ProxyTypeCbx = nullptr, *ProxySchemeCb = nullptr;
  QLineEdit *ProxyServerEdt = nullptr, *ProxyPortEdt = nullptr, *ProxyUsernameEdt = nullptr,
            *ProxyPasswordEdt = nullptr, *ProxyScriptURLEdt = nullptr, *ProxyByPassListEdt = nullptr,
            *HeaderNameEdt = nullptr, *HeaderValueEdt = nullptr;
  QSpinBox* MaxConnectionsPerProxyEdt = nullptr;
  QPushButton *BntOk = nullptr, *BntCancel = nullptr;
};

// How the window runs modally; tests replace it.
extern std::function<int(TFrmConfigNetWork&)> ExecNetWorkDialog;

// Shows the window over the browser's settings; with OK the values are
// applied, the preferences updated, the settings file written and the page
// reloaded when connected. True unless applying failed.
bool ConfigureNetWork(INetworkBrowser& browser);

}  // namespace tmx
