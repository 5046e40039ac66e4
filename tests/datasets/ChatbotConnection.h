// The connection component set up as the chatbot's data module sets it,
// pointed at the private test server.
#pragma once

#include "datasets/ZConnection.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

inline void ConfigureChatbotConnection(TZConnection& C, const ServerAddress& Server) {
  C.SetProtocol("mysql-5");
  C.SetHostName(Server.host);
  C.SetPort(static_cast<int>(Server.port));
  C.SetDatabase(Server.database);
  C.SetUser(Server.user);
  C.SetPassword(Server.password);
  C.SetControlsCodePage(cGET_ACP);
  TStringList Properties;
  Properties.Add("controls_cp=GET_ACP");
  Properties.Add("AutoEncodeStrings=ON");
  C.SetProperties(&Properties);
}

}  // namespace tmx::test
