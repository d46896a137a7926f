// Revealing items: the file manager's ShowItems call on a private bus, and the
// folders opened instead when the bus or the service is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <optional>
#include <string>
#include <vector>

#include "Support/EventLoop.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/Panels/Reveal.hpp"

namespace Main::Ui {
namespace {

FileSystem::Path P(std::string const& text) {
  return FileSystem::MakePath(text);
}

std::vector<std::string> Texts(std::vector<FileSystem::Path> const& paths) {
  std::vector<std::string> texts;
  for (FileSystem::Path const& path : paths) {
    texts.push_back(path.GetStdString());
  }
  return texts;
}

TEST(RevealTest, TheFallbackOpensEachContainingFolderOnce) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> folders;
  };
  const std::vector<Case> cases = {
      {{"/home/u/a.txt"}, {"/home/u"}},
      {{"/home/u/a.txt", "/home/u/b", "/srv/c", "/home/u/d"}, {"/home/u", "/srv"}},
      {{"/top"}, {"/"}},
      {{"/"}, {"/"}},
      {{}, {}},
  };
  for (Case const& c : cases) {
    std::vector<FileSystem::Path> paths;
    for (std::string const& text : c.paths) {
      paths.push_back(P(text));
    }
    EXPECT_EQ(Texts(GetRevealFallbackFolders(paths)), c.folders);
  }
}

TEST(RevealTest, AddressesAreMadeFromThePathsBytes) {
  struct Case {
    std::string path;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"/home/u/a-b_c.d~e", "file:///home/u/a-b_c.d~e"},
      {"/data/two/\xff\xfe dir", "file:///data/two/%FF%FE%20dir"},
      {"/home/u/R\xc3\xa9sum\xc3\xa9", "file:///home/u/R%C3%A9sum%C3%A9"},
      {"/a/%25#?;", "file:///a/%2525%23%3F%3B"},
      {"/", "file:///"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(MakeRevealFileAddressQ(P(c.path)), QString::fromStdString(c.address)) << c.path;
  }
  // A relative path goes from the current folder, whose name need not be UTF-8 either.
  Main::Testing::ScratchFolder folder;
  folder.MakeFolder("cur\xfe");
  std::vector<char> previous(4096);
  ASSERT_NE(::getcwd(previous.data(), previous.size()), nullptr);
  ASSERT_EQ(::chdir((folder / "cur\xfe").c_str()), 0);
  const std::optional<QString> relative = MakeRevealFileAddressQ(P("sub/\xff"));
  ASSERT_EQ(::chdir(previous.data()), 0);
  const QByteArray scratch = QByteArray::fromStdString(folder.Get()).toPercentEncoding("/");
  EXPECT_EQ(relative, "file://" + QString::fromLatin1(scratch) + "/cur%FE/sub/%FF");
}

TEST(RevealTest, WithoutABusTheFoldersAreOpenedAtOnce) {
  const QDBusConnection none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvane-bus"), QStringLiteral("qv-none"));
  ASSERT_FALSE(none.isConnected());
  std::vector<std::string> opened;
  RevealPathsOnBus(none, {P("/home/u/a.txt"), P("/home/u/b.txt")},
                   [&](FileSystem::Path const& folder) { opened.push_back(folder.GetStdString()); });
  EXPECT_EQ(opened, std::vector<std::string>{"/home/u"});
  opened.clear();
  RevealPathsOnBus(none, {}, [&](FileSystem::Path const& folder) { opened.push_back(folder.GetStdString()); });
  EXPECT_TRUE(opened.empty());
  QDBusConnection::disconnectFromBus(QStringLiteral("qv-none"));
}

// The file manager's side of the call: records the addresses it was asked to show.
class FakeFileManager : public QDBusVirtualObject {
 public:
  QStringList shown;
  int calls = 0;

  QString introspect(QString const&) const override { return {}; }
  bool handleMessage(QDBusMessage const& message, QDBusConnection const& connection) override {
    if (message.interface() != "org.freedesktop.FileManager1" || message.member() != "ShowItems") {
      return false;
    }
    ++calls;
    shown = message.arguments().value(0).toStringList();
    connection.send(message.createReply());
    return true;
  }
};

// A session bus of the test's own, without any service that could start.
class PrivateBus {
 public:
  explicit PrivateBus(std::string const& folder) {
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) {
      return;
    }
    const QString config = QString::fromStdString(folder + "/bus.conf");
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir=" +
               QByteArray::fromStdString(folder) +
               "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    file.close();
    daemon_.start(program, {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(10000)) {
      return;
    }
    address = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    daemon_.kill();
    daemon_.waitForFinished();
  }
  QString address;

 private:
  QProcess daemon_;
};

TEST(RevealTest, TheFileManagerIsAskedOverTheBusAndMissingItFallsBack) {
  Main::Testing::ScratchFolder folder;
  PrivateBus bus(folder.Get());
  if (bus.address.isEmpty()) {
    GTEST_SKIP() << "dbus-daemon is not available";
  }
  {
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address, "qv-caller");
    ASSERT_TRUE(caller.isConnected());
    std::vector<std::string> opened;
    bool done = false;
    RevealPathsOnBus(caller, {P("/data/one/a b.txt"), P("/data/two/\xff.zip")}, [&](FileSystem::Path const& f) {
      opened.push_back(f.GetStdString());
      done = true;
    });
    // No file manager on this bus: the folders, once the error comes back.
    EXPECT_TRUE(opened.empty());
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return done; }));
    EXPECT_EQ(opened, (std::vector<std::string>{"/data/one", "/data/two"}));

    QDBusConnection service = QDBusConnection::connectToBus(bus.address, "qv-file-manager");
    FakeFileManager manager;
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
    ASSERT_TRUE(service.registerService("org.freedesktop.FileManager1"));
    opened.clear();
    RevealPathsOnBus(caller, {P("/data/one/a b.txt"), P("/data/two/\xff.zip")},
                     [&](FileSystem::Path const& f) { opened.push_back(f.GetStdString()); });
    ASSERT_TRUE(TestSupport::PumpEventsUntil([&] { return manager.calls == 1; }));
    // The bytes of each path reach the file manager, percent-encoded.
    EXPECT_EQ(manager.shown, (QStringList{"file:///data/one/a%20b.txt", "file:///data/two/%FF.zip"}));
    EXPECT_TRUE(TestSupport::PumpEventsUntilSettled());
    EXPECT_TRUE(opened.empty());
    service.unregisterObject("/org/freedesktop/FileManager1");
  }
  QDBusConnection::disconnectFromBus("qv-caller");
  QDBusConnection::disconnectFromBus("qv-file-manager");
}

}  // namespace
}  // namespace Main::Ui
