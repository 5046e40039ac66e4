/*
 * Checks that a connection URL is split into protocol, host, port, database, login and properties,
 * and that URL() puts the parts together again. The parts may also be set one by one, and the
 * property list is tied to the URL object: login entries added to it move into the user name and
 * password. Many tests therefore change one side and read the other. The composed text need not
 * equal the input, since aliases and defaults are normalised.
 */
#include "src/core/ZURL.h"

#include <gtest/gtest.h>

#include <string>

namespace tmx {
namespace {

TEST(TZURLTest, ParsesAndComposesBackTable) {
  // The last column is the composed form. A port that is 0 or not a number reads as 0 and is left
  // out, and a port without a host is read but not written back. UID and PWD are aliases for
  // username and password, and a later username replaces an earlier uid. The colon of a drive
  // letter does not start a port.
  const struct {
    std::string url;
    std::string protocol, host;
    int port;
    std::string database, user, password, properties, composed;
  } cases[] = {
      {"zdbc:mysql://h:3306/db?username=u;foo=bar", "mysql", "h", 3306, "db", "u", "", "foo=bar",
       "zdbc:mysql://h:3306/db?username=u;foo=bar"},
      {"zdbc:mysql://h:3306/db?username=u;password=p;foo=bar", "mysql", "h", 3306, "db", "u", "p", "foo=bar",
       "zdbc:mysql://h:3306/db?username=u;password=p;foo=bar"},
      {"zdbc:sqlite-3:///C:\\data\\x.db", "sqlite-3", "", 0, "C:\\data\\x.db", "", "", "",
       "zdbc:sqlite-3:///C:\\data\\x.db"},
      {"zdbc:sqlite-3:C:\\data\\x.db", "sqlite-3", "", 0, "C:\\data\\x.db", "", "", "",
       "zdbc:sqlite-3:///C:\\data\\x.db"},
      {"zdbc:sqlite-3:/tmp/a/b.db", "sqlite-3", "", 0, "tmp/a/b.db", "", "", "",
       "zdbc:sqlite-3:///tmp/a/b.db"},
      {"zdbc:mysql://h:0/db", "mysql", "h", 0, "db", "", "", "", "zdbc:mysql://h/db"},
      {"zdbc:mysql://:3306/db", "mysql", "", 3306, "db", "", "", "", "zdbc:mysql:///db"},
      {"zdbc:mysql://h:port/db", "mysql", "h", 0, "db", "", "", "", "zdbc:mysql://h/db"},
      {"zdbc:pooled.mysql://h/db?UID=a;username=b;PWD=c", "pooled.mysql", "h", 0, "db", "b", "c", "",
       "zdbc:pooled.mysql://h/db?username=b;password=c"},
      {"zdbc:mysql://h/db?uid=a;foo=", "mysql", "h", 0, "db", "a", "",
       "foo=", "zdbc:mysql://h/db?username=a;foo="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    TZURL url(c.url);
    EXPECT_EQ(url.Prefix(), "zdbc");
    EXPECT_EQ(url.Protocol(), c.protocol);
    EXPECT_EQ(url.HostName(), c.host);
    EXPECT_EQ(url.Port(), c.port);
    EXPECT_EQ(url.Database(), c.database);
    EXPECT_EQ(url.UserName(), c.user);
    EXPECT_EQ(url.Password(), c.password);
    EXPECT_EQ(url.Properties()->URLText(), c.properties);
    EXPECT_EQ(url.URL(), c.composed);
  }
}

TEST(TZURLTest, MissingPrefixOrProtocolRaisesAndKeepsState) {
  // A valid URL is set first so that the loop can show that a refused text changes none of its
  // parts.
  TZURL url("zdbc:mysql://h/db");
  const struct {
    const char* text;
    const char* message;
  } cases[] = {{"mysql", "TZURL.SetURL - The prefix is missing"},
               {"zdbc:mysql", "TZURL.SetURL - The protocol is missing"},
               {"mysql?a=b:c", "TZURL.SetURL - The prefix is missing"}};
  for (const auto& c : cases) {
    try {
      url.SetURL(c.text);
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(url.URL(), "zdbc:mysql://h/db");
  }
}

TEST(TZURLTest, SemicolonInValuesTravelsAsTab) {
  TZURL url("zdbc:postgresql://h/db");
  // Semicolons separate the properties in the URL, so one inside a value is written as a tab and
  // turned back when the text is parsed.
  url.SetPassword("se;cret");
  url.SetUserName("us;er");
  EXPECT_EQ(url.URL(), "zdbc:postgresql://h/db?username=us\ter;password=se\tcret");
  TZURL back(url.URL());
  EXPECT_EQ(back.Password(), "se;cret");
  EXPECT_EQ(back.UserName(), "us;er");

  url.Properties()->Add("application=a;b");
  EXPECT_EQ(url.Properties()->URLText(), "application=a\tb");
  TZURL withProperty(url.URL());
  // Reading a single value gives the semicolon again; the tab appears only in the URL text.
  EXPECT_EQ(withProperty.Properties()->Values("application"), "a;b");
}

TEST(TZURLTest, SecondURLClearsLoginButKeepsLibLocation) {
  TZURL url("zdbc:mysql://h/db?username=u;password=p;LibLocation=/opt/libmariadb.so.3");
  EXPECT_EQ(url.LibLocation(), "/opt/libmariadb.so.3");
  // LibLocation has been taken out of the property list like the login, so the list is empty
  // although the URL named three entries.
  EXPECT_EQ(url.Properties()->Count(), 0);
  url.SetURL("zdbc:mysql://other/db2");
  // A new URL without a login must not inherit the old user and password, whereas the library
  // location stays until it is replaced.
  EXPECT_EQ(url.UserName(), "");
  EXPECT_EQ(url.Password(), "");
  EXPECT_EQ(url.LibLocation(), "/opt/libmariadb.so.3");
  EXPECT_EQ(url.URL(), "zdbc:mysql://other/db2?LibLocation=/opt/libmariadb.so.3");
}

TEST(TZURLTest, PropertyChangesTakeLoginOutAndNotify) {
  TZURL url("zdbc:mysql://h/db");
  int notified = 0;
  url.OnPropertiesChange = [&](TObject* sender) {
    ++notified;
    EXPECT_EQ(sender, url.Properties());
  };
  // The entry is moved, not copied: the user name takes the value and the list is empty again.
  url.Properties()->Add("username=joe");
  EXPECT_EQ(url.UserName(), "joe");
  EXPECT_EQ(url.Properties()->Count(), 0);
  url.Properties()->Add("PWD=");  // an empty value is removed and changes nothing
  EXPECT_EQ(url.Password(), "");
  EXPECT_EQ(url.Properties()->Count(), 0);
  // One notification for each Add; taking the login entry out of the list does not cause another.
  EXPECT_EQ(notified, 2);
}

TEST(TZURLTest, AddValuesAndConstructors) {
  TStringList info;
  info.Add("foo");
  info.Add("foo");
  info.Add("codepage=utf8");
  info.Add("user=x");
  TZURL url("zdbc:mysql://h/db?codepage=latin1", &info);
  // The constructor has already merged the same list, so this second merge must change nothing.
  // The codepage from the list replaces the one in the URL, the doubled foo is kept once, and user
  // is an ordinary property, not an alias for the login.
  url.AddValues(&info);
  EXPECT_EQ(url.Properties()->URLText(), "codepage=utf8;foo;user=x");

  TZURL full("zdbc:mysql:", "localhost", 3307, "shop", "root", "pw", nullptr);
  EXPECT_EQ(full.URL(), "zdbc:mysql://localhost:3307/shop?username=root;password=pw");
  TZURL copy(full);
  EXPECT_EQ(copy.URL(), full.URL());
  // Even without any part set, the composed text has the fixed prefix and separators.
  TZURL empty;
  EXPECT_EQ(empty.URL(), "zdbc:://");
}

}  // namespace
}  // namespace tmx
