// The connection component set up as the chatbot's data module sets it,
// pointed at the private test server.
#pragma once

#include <string>

#include "datasets/ZConnection.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

// Only the server's address and account, no settings of the program.
inline void ConfigureServerConnection(TZConnection& C, const ServerAddress& Server,
                                      const std::string& Protocol = "mysql-5") {
  C.SetProtocol(Protocol);
  C.SetHostName(Server.host);
  C.SetPort(static_cast<int>(Server.port));
  C.SetDatabase(Server.database);
  C.SetUser(Server.user);
  C.SetPassword(Server.password);
}

inline void ConfigureChatbotConnection(TZConnection& C, const ServerAddress& Server) {
  ConfigureServerConnection(C, Server);
  C.SetControlsCodePage(cGET_ACP);
  TStringList Properties;
  Properties.Add("controls_cp=GET_ACP");
  Properties.Add("AutoEncodeStrings=ON");
  C.SetProperties(&Properties);
}

}  // namespace tmx::test
