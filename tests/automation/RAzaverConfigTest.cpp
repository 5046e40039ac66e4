/*
 * Checks the component's settings: the values a new config starts with, the limits its setters
 * apply, and what they write to the ini file or announce. The fake engine records ini writes as
 * "section|key|value" text, so tests compare them without a real file. Building a config already
 * creates the attachment folder and writes two entries.
 */
#include "automation/RAzaverConfig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "AutomationFakes.h"
#include "platform/classes/Exception.h"

namespace tmx::test {
namespace {

class ConfigTest : public ::testing::Test {
 protected:
  ScopedEngine engine_;
};

TEST_F(ConfigTest, ConstructionValuesAndTheAttachmentFolderBesideTheExecutable) {
  RAzaverConfig config;
  EXPECT_TRUE(config.ControlSend());
  EXPECT_FALSE(config.AutoStart());
  EXPECT_EQ(config.SecondsMonitor(), 3);
  EXPECT_EQ(config.AutoDelay(), 2500);
  EXPECT_EQ(config.LowBatteryIs(), 30);
  EXPECT_EQ(config.ControlSendTimeSec(), 8);
  EXPECT_EQ(config.Zoom(), -1);
  EXPECT_TRUE(config.ReceiveAttachmentAuto());
  EXPECT_EQ(config.ReceiveAttachmentPath(), ExecutableFolder() + "RAzaverAnexos/");
  EXPECT_TRUE(std::filesystem::is_directory(config.ReceiveAttachmentPath()));
  // The ini keeps the base folder without the "RAzaverAnexos/" that the getter shows, and a true
  // flag is written as -1.
  EXPECT_EQ(engine_.config.iniWrites,
            (std::vector<std::string>{"Path Defines|Auto Receiver attached Path|" + ExecutableFolder(),
                                      "Path Defines|Auto Receiver attached|-1"}));
}

TEST_F(ConfigTest, SettersKeepTheirLimits) {
  RAzaverConfig config;
  // Too low a time is raised to 3, not refused: a refusal would have left the initial 8.
  config.SetControlSendTimeSec(1);
  EXPECT_EQ(config.ControlSendTimeSec(), 3);
  config.SetSecondsMonitor(0);
  EXPECT_EQ(config.SecondsMonitor(), 3);
  config.SetSecondsMonitor(10);
  EXPECT_EQ(config.SecondsMonitor(), 10);
  // These are the nearest values outside the range 5 to 90, whose ends are both accepted below. A
  // refused value raises and leaves the earlier 30 in place.
  for (int refused : {4, 91}) {
    try {
      config.SetLowBatteryIs(refused);
      ADD_FAILURE() << refused;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "O valor deve estar entre 5 e 90");
    }
  }
  EXPECT_EQ(config.LowBatteryIs(), 30);
  config.SetLowBatteryIs(5);
  EXPECT_EQ(config.LowBatteryIs(), 5);
  config.SetLowBatteryIs(90);
  EXPECT_EQ(config.LowBatteryIs(), 90);
}

TEST_F(ConfigTest, ZoomIsNegatedBoundedAndNotifiedOnlyOnChange) {
  RAzaverConfig config;
  int notifications = 0;
  config.FOnNotificationCenter = [&](TTypeHeader kind, const std::string& value, TRAzaverObject* object) {
    EXPECT_EQ(kind, Th_AlterConfig);
    EXPECT_TRUE(value.empty());
    EXPECT_EQ(object, nullptr);
    ++notifications;
  };
  // A positive zoom is stored negated, a negative one keeps its sign, and -5 is the floor.
  // Starting from -1 the stored value goes to -3, -5 and 0, so each step is a change and notifies
  // once.
  const std::pair<int, int> cases[] = {{3, -3}, {-9, -5}, {0, 0}};
  for (const auto& [set, stored] : cases) {
    config.SetZoom(set);
    EXPECT_EQ(config.Zoom(), stored) << set;
  }
  EXPECT_EQ(notifications, 3);
  config.SetZoom(0);
  EXPECT_EQ(notifications, 3);
}

TEST_F(ConfigTest, AttachmentPathCreatesItsFolderOrRaises) {
  TempDir dir;
  RAzaverConfig config;
  // Drops the entries written by the constructor, so the comparison below sees only what the
  // setter writes.
  engine_.config.iniWrites.clear();
  config.SetReceiveAttachmentPath(dir.File("anexos"));
  EXPECT_EQ(config.ReceiveAttachmentPath(), dir.File("anexos") + "/RAzaverAnexos/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("anexos/RAzaverAnexos")));
  EXPECT_EQ(engine_.config.iniWrites,
            std::vector<std::string>{"Path Defines|Auto Receiver attached Path|" + dir.File("anexos")});

  // A regular file stands where the base folder should be, so no directory can be created beneath
  // it and the setter must raise.
  const std::string blocked = dir.File("file");
  std::ofstream(blocked) << "x";
  try {
    config.SetReceiveAttachmentPath(blocked);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Erro ao criar diretório em " + blocked + "/RAzaverAnexos");
  }
  config.SetReceiveAttachmentAuto(false);
  EXPECT_EQ(engine_.config.iniWrites.back(), "Path Defines|Auto Receiver attached|0");
}

}  // namespace
}  // namespace tmx::test
