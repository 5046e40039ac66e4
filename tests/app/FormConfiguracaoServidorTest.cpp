// The settings window against a server that stops answering (SIGSTOP: the
// connection stays open and nothing comes back). The test runs a MariaDB of
// its own, so that freezing it disturbs no other test.
#include <gtest/gtest.h>
#include <signal.h>

#include <QPushButton>
#include <QTableView>

#include "tests/app/FormConfiguracaoFixture.h"
#include "tests/app/PrivateMariaDb.h"

namespace tmx::test {
namespace {

class FormConfiguracaoServidorTest : public FormConfiguracaoFixture {
 protected:
  void SetUp() override {
    Criar(StartPrivateMariaDb(), {"Loja", {{1, "Horário", "Das 8h às 18h"}}});
    Abrir(db_->cfg);
    ASSERT_EQ(dao_->MensagemInicial(), "");
    form_->PageControl1->setCurrentIndex(1);
  }
  void TearDown() override {
    Continuar();  // also after a failure in the middle
    FormConfiguracaoFixture::TearDown();
    Services("stop mysql");
  }

  void Parar() {
    pid_ = PrivateMariaDbPid();
    ASSERT_GT(pid_, 0);
    ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
  }
  void Continuar() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
    pid_ = 0;
  }

  int pid_ = 0;
};

// "Gravar" on a frozen server comes back with the failure within the
// connection's bounds, the window open and the edit kept; once the server
// answers again the same "Gravar" writes it.
TEST_F(FormConfiguracaoServidorTest, AFrozenServerAnswersGravarWithAFailureWithinTheBounds) {
  QAbstractItemModel* menu = form_->DBGrid2->model();
  ASSERT_TRUE(menu->setData(menu->index(0, 2), "Das 9h às 17h"));
  Parar();
  form_->Button1->click();
  ASSERT_EQ(mensagens_.size(), 1u);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(menu->index(0, 2).data().toString(), QString::fromUtf8("Das 9h às 17h"));

  Continuar();
  mensagens_.clear();
  form_->Button1->click();
  ASSERT_TRUE(mensagens_.empty()) << mensagens_.front();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(db_->Rows("SELECT resposta FROM " + db_->Table("filtros")),
            std::vector<std::string>{"Das 9h às 17h"});
}

}  // namespace
}  // namespace tmx::test
