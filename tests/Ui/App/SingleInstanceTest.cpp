// Files handed to the program from outside: the command line's names, the
// launcher on a private session bus that keeps one instance per user (and
// answers the bus's standard calls), the wait until the windows are set up,
// and the files still waiting when a signal ends the program.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../Core/Cryptor/InMemoryItemStore.hpp"
#include "AppTestSupport.hpp"
#include "Core/Cryptor/Keychain.hpp"
#include "Support/BuiltResources.hpp"
#include "Support/ScratchFolder.hpp"
#include "Toolkit/App/FakeApp.hpp"
#include "Ui/App/DesktopSession.hpp"
#include "Ui/App/SingleInstance.hpp"
#include "Ui/KeySetup/ImportController.hpp"
#include "Ui/Primary/PrimaryController.hpp"
#include "Ui/Primary/PrimaryWindow.hpp"

namespace Main::Ui::App {
namespace {

using Names = std::vector<std::string>;

class RecordingApp final : public Ui::Testing::FakeApp {
 public:
  // Paths in the order HandleOpenFile received them; the tests compare whole lists, so order
  // matters as much as content.
  Names opened;
  // Optional hook. It runs after the path is appended, so inside it opened.back() is the file
  // being opened right now.
  std::function<void(std::string const&)> onOpen;

  // Returns true for every path, so each call counts as a successful open.
  bool HandleOpenFile(FileSystem::Path const& path) override {
    opened.push_back(path.GetStdString());
    if (onOpen) {
      onOpen(opened.back());
    }
    return true;
  }
};

// Points the tests' bundle at the build's Resources folder before the app is made, so the app
// finds its resources. Each test that uses RecordingApp goes through here.
std::shared_ptr<RecordingApp> MakeApp() {
  SetTestsAppBundle(std::make_shared<FileSystem::Bundle const>(FileSystem::MakePath(Main::Testing::BuiltResources())));
  return std::make_shared<RecordingApp>();
}

// Runs the event loop until the condition holds (at most the limit).
bool SpinUntil(std::function<bool()> const& condition, int limitMilliseconds = 5000) {
  // This loop is never exec'd. It only processes events, so the condition can be checked between
  // batches.
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  // The single-shot timer is the deadline. It expires only through event processing, which
  // processEvents provides. Once it fires, isActive turns false and the loop stops, even if the
  // condition never held.
  limit.start(limitMilliseconds);
  while (!condition() && limit.isActive()) {
    // Each pass spends at most 20 ms handling events before the condition is checked again.
    loop.processEvents(QEventLoop::AllEvents, 20);
  }
  // Checked once more after the loop, so a condition that turned true on the last pass, or just as
  // the limit ran out, still reports success.
  return condition();
}

// A session bus of the test's own (dbus-daemon --session), never the user's.
class PrivateBus {
 public:
  // If dbus-daemon is not on the PATH, only missing is set. REQUIRE_PRIVATE_BUS then skips the
  // test instead of failing it.
  PrivateBus() {
    QString const program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
      missing = true;
      return;
    }
    daemon_.setProgram(program);
    // --nofork keeps the daemon as this QProcess's own child, so the destructor can kill it.
    // --print-address=1 writes the bus address to standard output, which is read as the first
    // line.
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    daemon_.start();
    if (daemon_.waitForStarted(5000)) {
      // Each wait lasts up to 5 s until a whole line is ready. If nothing arrives, address stays
      // empty, and REQUIRE_PRIVATE_BUS reports that the daemon did not start.
      while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
      }
      // trimmed drops the line's trailing newline, leaving only the address.
      address = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
  }
  // Every named connection made by Connect is disconnected before the daemon is killed. This
  // leaves Qt holding no connection to a bus that is going away. The daemon is then killed and
  // given up to 5 s to finish.
  ~PrivateBus() {
    for (QString const& name : connections_) {
      QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.kill();
      daemon_.waitForFinished(5000);
    }
  }
  PrivateBus(PrivateBus const&) = delete;
  PrivateBus& operator=(PrivateBus const&) = delete;

  // Each call uses a fresh name: single-instance-test-0, then -1, and so on. Qt hands back the
  // existing connection for a name already in use, so distinct names give one test separate
  // connections, such as a primary and an outside caller on the same bus.
  QDBusConnection Connect() {
    QString const name = QStringLiteral("single-instance-test-%1").arg(connections_.size());
    connections_.push_back(name);
    return QDBusConnection::connectToBus(address, name);
  }

  // missing is true only when dbus-daemon was not found. address is what the daemon printed, and
  // it is empty if the daemon did not start.
  bool missing = false;
  QString address;

 private:
  QProcess daemon_;
  std::vector<QString> connections_;
};

// This is a macro, not a function, because GTEST_SKIP and ASSERT_FALSE must return from the test
// body itself. The do/while(false) makes it a single statement.
#define REQUIRE_PRIVATE_BUS(bus)                                                                   \
  do {                                                                                             \
    if ((bus).missing) {                                                                           \
      GTEST_SKIP() << "dbus-daemon is not installed (tools/install-deps.sh installs it)";          \
    }                                                                                              \
    ASSERT_FALSE((bus).address.isEmpty()) << "the private dbus-daemon did not start";              \
  } while (false)

// ended is true only when the program exited normally by itself within the wait. exitCode stays -1
// otherwise. output holds standard output and error merged.
struct ProgramRun {
  bool ended = false;
  int exitCode = -1;
  QString output;
};

// The built program, not started yet, in a folder with the private bus as its
// session bus, offscreen, its output and errors together.
void SetUpBuiltProgram(QProcess& process, QStringList const& arguments, std::string const& folder,
                       QString const& busAddress) {
  // The program's path comes from a build-time macro.
  process.setProgram(QStringLiteral(QUORVANE_PROGRAM));
  process.setArguments(arguments);
  // Relative arguments are joined to this working folder. For example, "key.encrypted-key" run in
  // folder F reaches the first instance as F/key.encrypted-key.
  process.setWorkingDirectory(QString::fromStdString(folder));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The launch looks for a first instance on its session bus, so that bus must be the test's
  // private daemon.
  environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Should it run on its own after all, it writes nothing of the user's.
  environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(folder + "/data"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder + "/config"));
  process.setProcessEnvironment(environment);
  // With the channels merged, one readAll returns both streams as a single text for failure
  // messages.
  process.setProcessChannelMode(QProcess::MergedChannels);
}

// Starts the built program and serves this process's bus meanwhile (the
// program calls into it).
ProgramRun RunBuiltProgram(QStringList const& arguments, std::string const& folder, QString const& busAddress) {
  // exec is used rather than waitForFinished because the program's bus calls into this process are
  // answered only while an event loop runs. A blocking wait would stall the program.
  QProcess process;
  SetUpBuiltProgram(process, arguments, folder, busAddress);
  QEventLoop loop;
  // The loop quits on whichever comes first: the process finishing, a start or run error, or 20 s
  // passing.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  process.start();
  loop.exec();
  ProgramRun run;
  // Still running here means the limit or an error ended the loop. The child is killed, ended
  // stays false and exitCode stays -1.
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(5000);
  } else {
    // A process that failed to start is also NotRunning, so FailedToStart is checked separately to
    // keep that case from counting as ended.
    run.ended = process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart;
    run.exitCode = process.exitCode();
  }
  // Read after the process has stopped, so the merged output is complete for the messages.
  run.output = QString::fromUtf8(process.readAll());
  return run;
}

// Relative names are joined to the folder as plain text. For example, "sub/x.encrypted" in
// "/home/u/" gives "/home/u/sub/x.encrypted" with no doubled separator, while "a//b" keeps its own
// doubled one.
TEST(SingleInstanceTest, CommandLineArgumentsBecomeAbsoluteNamesWithoutResolvingAnything) {
  struct Case {
    std::string argument;
    std::string folder;
    std::optional<std::string> expected;
  };
  std::vector<Case> const cases = {
      {"key.encrypted-key", "/home/u", "/home/u/key.encrypted-key"},
      {"key.encrypted-key", "/", "/key.encrypted-key"},
      {"sub/x.encrypted", "/home/u/", "/home/u/sub/x.encrypted"},
      {"/abs/x.encrypted", "/home/u", "/abs/x.encrypted"},
      {"/abs/x", "", "/abs/x"},
      // Dot components and doubled separators stay as given: a link on the
      // way makes "a/.." something other than the folder holding "a".
      {"./x", "/home/u", "/home/u/./x"},
      {"../x", "/home/u", "/home/u/../x"},
      {"link/../x", "/home/u", "/home/u/link/../x"},
      {"a//b", "/home/u", "/home/u/a//b"},
      {"-x", "/home/u", "/home/u/-x"},
      {"caf\xc3\xa9.encrypted", "/home/u", "/home/u/caf\xc3\xa9.encrypted"},
      {"caf\xc3\xa9", "/d\xc3\xa9j\xc3\xa0", "/d\xc3\xa9j\xc3\xa0/caf\xc3\xa9"},
      // Refused: not UTF-8 (the name or the folder it is joined to), empty, a
      // NUL, no usable folder for a relative name.
      {"caf\xe9.encrypted", "/home/u", std::nullopt},
      {"/abs/\xff", "/home/u", std::nullopt},
      {"x", "/home/\xff", std::nullopt},
      {"", "/home/u", std::nullopt},
      {std::string("a\0b", 3), "/home/u", std::nullopt},
      {"x", "", std::nullopt},
      {"x", "(unreachable)/home", std::nullopt},
  };
  // The optional QString is turned into an optional std::string, so refusal and text compare in a
  // single EXPECT_EQ.
  for (Case const& c : cases) {
    std::optional<QString> const name = MakeLaunchFileNameQ(c.argument, c.folder);
    std::optional<std::string> const got = name ? std::optional<std::string>(name->toStdString()) : std::nullopt;
    EXPECT_EQ(got, c.expected) << "argument \"" << c.argument << "\" in \"" << c.folder << "\"";
  }

  // The whole command line: the program's name is not a file, refused
  // arguments are skipped and the rest keep their order.
  char const* const argv[] = {"quorvane", "/b.encrypted", "bad\xff", "/a.encrypted-key", nullptr};
  // argc 4 covers the three arguments after the program's name. "bad\xff" is not UTF-8 and is
  // skipped, which leaves /b.encrypted and then /a.encrypted-key.
  std::vector<QString> const names = GetLaunchFileNames(4, argv);
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("/b.encrypted"), QStringLiteral("/a.encrypted-key")}));
  // With argc 1 only the program's own name is seen, so no file names come out.
  EXPECT_TRUE(GetLaunchFileNames(1, argv).empty());
}

// Names from another launch arrive as raw bytes. "/home/u/../x" passes because dots are never
// resolved. "~/key.encrypted-key" fails because the tilde is not expanded, so the name is not
// absolute.
TEST(SingleInstanceTest, NamesFromAnotherLaunchMustBeAbsoluteUtf8WithoutNul) {
  struct Case {
    QByteArray name;
    bool accepted;
  };
  std::vector<Case> const cases = {
      {QByteArray("/home/u/key.encrypted-key"), true},
      {QByteArray("/home/u/caf\xc3\xa9.encrypted"), true},
      {QByteArray("/home/u/../x"), true},
      {QByteArray("key.encrypted-key"), false},
      {QByteArray("./key.encrypted-key"), false},
      {QByteArray("~/key.encrypted-key"), false},
      {QByteArray("/home/u/caf\xe9.encrypted"), false},
      {QByteArray("/home/u/a\0b", 11), false},
      {QByteArray(), false},
  };
  for (Case const& c : cases) {
    std::optional<QString> const name = MakeForwardedFileNameQ(c.name);
    EXPECT_EQ(name.has_value(), c.accepted) << c.name.toStdString();
    if (name.has_value()) {
      // An accepted name round-trips: its UTF-8 is byte for byte what was sent.
      EXPECT_EQ(name->toUtf8(), c.name);
    }
  }
}

// Files handed over before the launch has finished wait in a queue. Afterwards they open one at a
// time, in order.
TEST(SingleInstanceTest, FilesWaitForTheWindowsAndOpenInOrderAfterTheLaunch) {
  std::shared_ptr<RecordingApp> app = MakeApp();
  app->OpenFileNamedWhenRunning(QStringLiteral("/a.encrypted"));
  app->OpenFileNamedWhenRunning(QStringLiteral("/b.encrypted"));
  Names openedDuringSetUp;
  // Runs while the windows are being set up. What it records there is the list before any file
  // could open.
  app->setUpWindows = [&] {
    // A nested loop while the windows are being set up opens nothing yet.
    QCoreApplication::processEvents();
    openedDuringSetUp = app->opened;
  };
  Names openedDuringFirst;
  app->onOpen = [&](std::string const& path) {
    if (path == "/a.encrypted") {
      // A file that arrives now, and a modal loop of the first file's own:
      // the files behind it wait until it returns.
      app->OpenFileNamedWhenRunning(QStringLiteral("/c.encrypted-key"));
      QCoreApplication::processEvents();
      openedDuringFirst = app->opened;
    }
  };
  // Finishing the launch sets up the windows. The two checks below hold that nothing opens on this
  // same turn.
  app->RunWillFinishLaunching();
  EXPECT_TRUE(openedDuringSetUp.empty());
  EXPECT_TRUE(app->opened.empty()) << "opened on the launch's own turn";
  // Opening goes through the event loop, so the test spins until all three are in.
  // /c.encrypted-key came in during the first file's open, so it joins the end of the queue.
  ASSERT_TRUE(SpinUntil([&] { return app->opened.size() == 3; }));
  // Only /a.encrypted had opened when its own nested processEvents ran, so /b.encrypted stayed
  // queued even though events were handled.
  EXPECT_EQ(openedDuringFirst, Names{"/a.encrypted"});
  EXPECT_EQ(app->opened, (Names{"/a.encrypted", "/b.encrypted", "/c.encrypted-key"}));

  // Files still waiting when the program ends are dropped.
  app->OpenFileNamedWhenRunning(QStringLiteral("/d.encrypted"));
  // Ending the run empties the queue, so /d.encrypted is never opened, even after events are
  // processed.
  app->RunWillTerminate();
  QCoreApplication::processEvents();
  EXPECT_EQ(app->opened.size(), 3u);
}

TEST(SingleInstanceTest, ALaterLaunchHandsItsFilesToTheFirstAndEnds) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  std::shared_ptr<RecordingApp> app = MakeApp();
  int raised = 0;
  // The callback counts how often the first instance is raised, which happens once for each later
  // launch.
  SingleInstance first([&] { ++raised; });
  // The bus is new, so the name is free and this process becomes the primary.
  ASSERT_EQ(first.Claim(bus.Connect(), {}), LaunchRole::Primary);
  first.Serve(app.get());

  // The windows are not set up yet: the file waits in the first instance.
  Main::Testing::ScratchFolder scratch;
  ProgramRun const withFile = RunBuiltProgram({QStringLiteral("key.encrypted-key")}, scratch.Get(), bus.address);
  EXPECT_TRUE(withFile.ended) << withFile.output.toStdString();
  EXPECT_EQ(withFile.exitCode, 0) << withFile.output.toStdString();
  EXPECT_EQ(raised, 1);
  QCoreApplication::processEvents();
  // The handed-over file is queued, but the windows are not set up yet, so nothing has opened.
  EXPECT_TRUE(app->opened.empty());
  app->RunWillFinishLaunching();
  ASSERT_TRUE(SpinUntil([&] { return !app->opened.empty(); }));
  // The name is the scratch folder joined to the argument, which shows the child used its working
  // folder for the relative name.
  EXPECT_EQ(app->opened, Names{scratch / "key.encrypted-key"});

  // Without files the later launch only raises the first.
  ProgramRun const bare = RunBuiltProgram({}, scratch.Get(), bus.address);
  EXPECT_TRUE(bare.ended) << bare.output.toStdString();
  EXPECT_EQ(bare.exitCode, 0) << bare.output.toStdString();
  EXPECT_EQ(raised, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(app->opened.size(), 1u);
  // Neither later launch made the program's data folder: the core never started.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(scratch / "data")));
  // Ends the run so nothing stays queued once the test is over.
  app->RunWillTerminate();
}

TEST(SingleInstanceTest, AKeyFileFromALaterLaunchOpensTheImportSheetOfTheFirst) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  Testing::PrivateHomeScope home;
  auto keyring = std::make_shared<Main::Testing::InMemoryItemStore>();  // no key stored
  // The keychain reads from an empty in-memory store for this test. It is reset to null at the end
  // so later tests do not share it.
  Core::Keychain::SetItemStore(keyring);
  auto app = std::make_shared<Testing::TestInstance>();
  Main::Testing::ScratchFolder scratch;
  Testing::RunApplication(app, [&] {
    // Claiming and serving happen inside the running callback, once the application's loop is up.
    // The first instance lives only until the callback returns.
    SingleInstance first([] {});
    ASSERT_EQ(first.Claim(bus.Connect(), {}), LaunchRole::Primary);
    first.Serve(app.get());
    ProgramRun const later = RunBuiltProgram({QStringLiteral("key.encrypted-key")}, scratch.Get(), bus.address);
    EXPECT_EQ(later.exitCode, 0) << later.output.toStdString();
    auto* primary = dynamic_cast<Primary::ControllerImp*>(app->GetPrimaryController());
    ASSERT_NE(primary, nullptr);
    // The import sheet opens through the event loop, so the test spins until the primary
    // controller reports a modal subcontroller.
    ASSERT_TRUE(SpinUntil([&] { return primary->GetModalSubcontrollerQ() != nullptr; }));
    auto* import = dynamic_cast<KeySetup::Import::ControllerImp*>(primary->GetKeyImportQ());
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(primary->GetModalSubcontrollerQ(), import);
    EXPECT_EQ(import->GetModeQ(), KeySetup::Import::Mode::OpenedKeyFile);
    ASSERT_TRUE(import->GetPathQ().has_value());
    EXPECT_EQ(import->GetPathQ()->GetStdString(), scratch / "key.encrypted-key");
    import->SystemButtonView_HandlePressed(import->GetCancelButton());
    // Cancelling the sheet and then ending the application lets RunApplication return before its
    // watchdog fires.
    app->Terminate();
  });
  Core::Keychain::SetItemStore(nullptr);
}

TEST(SingleInstanceTest, TheLauncherRefusesNamesACommandLineCouldNotGive) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  std::shared_ptr<RecordingApp> app = MakeApp();
  app->RunWillFinishLaunching();
  int raised = 0;
  SingleInstance first([&] { ++raised; });
  ASSERT_EQ(first.Claim(bus.Connect(), {}), LaunchRole::Primary);
  first.Serve(app.get());
  // A second instance in this process finds the name owned; a caller of its
  // own sends what the program never would.
  QDBusConnection caller = bus.Connect();
  auto const call = [&](QVariant const& files) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(kDesktopApplicationId), QString::fromLatin1(kLauncherObjectPath),
        QString::fromLatin1(kLauncherInterface), QString::fromLatin1(kLauncherOpenFilesMethod));
    message << files;
    // BlockWithGui keeps processing events while waiting for the reply. The primary is served in
    // this same process, so it can answer only if events run.
    return caller.call(message, QDBus::BlockWithGui, 5000);
  };
  // The aay array is built by hand. It holds five names: relative, not UTF-8, containing a NUL,
  // empty, and one valid name. Only the valid name should be opened.
  QDBusArgument files;
  files.beginArray(QMetaType::fromType<QByteArray>());
  for (QByteArray const& name : {QByteArray("relative.encrypted"), QByteArray("/caf\xe9.encrypted"),
                                 QByteArray("/a\0b.encrypted", 14), QByteArray(), QByteArray("/ok.encrypted")}) {
    files << name;
  }
  files.endArray();
  QDBusMessage const reply = call(QVariant::fromValue(files));
  // The call still succeeds. Refused names are dropped quietly, not reported as an error.
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  // Names as text (as) are not what the method takes.
  QDBusMessage const wrong = call(QVariant(QStringList{QStringLiteral("/text.encrypted")}));
  EXPECT_EQ(wrong.type(), QDBusMessage::ErrorMessage);
  ASSERT_TRUE(SpinUntil([&] { return !app->opened.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(app->opened, Names{"/ok.encrypted"});
  // Only one of the two calls raised the first instance.
  EXPECT_EQ(raised, 1);
  app->RunWillTerminate();
}

// Tools that look at the bus find the launcher like any other object: it
// introspects (its own interface and the standard ones) and answers Peer
// calls, with the interface named or not; what is not its own is refused.
TEST(SingleInstanceTest, TheLauncherAnswersTheBusStandardCalls) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  std::shared_ptr<RecordingApp> app = MakeApp();
  app->RunWillFinishLaunching();
  int raised = 0;
  SingleInstance first([&] { ++raised; });
  ASSERT_EQ(first.Claim(bus.Connect(), {}), LaunchRole::Primary);
  first.Serve(app.get());
  QDBusConnection caller = bus.Connect();
  auto const call = [&](QString const& interfaceName, char const* member) {
    QDBusMessage const message = QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopApplicationId),
                                                                QString::fromLatin1(kLauncherObjectPath),
                                                                interfaceName, QString::fromLatin1(member));
    return caller.call(message, QDBus::BlockWithGui, 5000);
  };
  QString const launcher = QString::fromLatin1(kLauncherInterface);
  QString const introspectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
  QString const peer = QStringLiteral("org.freedesktop.DBus.Peer");
  QString const unknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");

  // Introspect is asked both with the interface named and with none, and both must give the same
  // listing.
  for (QString const& interfaceName : {introspectable, QString()}) {
    SCOPED_TRACE(interfaceName.toStdString());
    QDBusMessage const reply = call(interfaceName, "Introspect");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.arguments().size(), 1);
    // Each interface's methods with the types of their input arguments.
    std::map<QString, std::map<QString, QString>> methods;
    QXmlStreamReader xml(reply.arguments().at(0).toString());
    QString interfaceSeen;
    std::optional<QString> methodSeen;
    while (!xml.atEnd()) {
      if (xml.readNext() != QXmlStreamReader::StartElement) {
        continue;
      }
      QXmlStreamAttributes const attributes = xml.attributes();
      if (xml.name() == u"interface") {
        interfaceSeen = attributes.value(QLatin1String("name")).toString();
        // Indexing inserts the interface, so one with no methods still shows up as an empty map.
        methods[interfaceSeen];
        methodSeen.reset();
      } else if (xml.name() == u"method") {
        methodSeen = attributes.value(QLatin1String("name")).toString();
        methods[interfaceSeen][*methodSeen];
      } else if (xml.name() == u"signal" || xml.name() == u"property") {
        methodSeen.reset();
      } else if (xml.name() == u"arg" && methodSeen.has_value() &&
                 attributes.value(QLatin1String("direction")) != u"out") {
        methods[interfaceSeen][*methodSeen] += attributes.value(QLatin1String("type")).toString();
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The launcher's own interface has exactly one method, OpenFiles, taking aay.
    EXPECT_EQ(methods[launcher], (std::map<QString, QString>{{QStringLiteral("OpenFiles"), QStringLiteral("aay")}}));
    EXPECT_EQ(methods[introspectable], (std::map<QString, QString>{{QStringLiteral("Introspect"), QString()}}));
    EXPECT_EQ(methods[peer], (std::map<QString, QString>{{QStringLiteral("Ping"), QString()},
                                                         {QStringLiteral("GetMachineId"), QString()}}));
  }

  // Ping answers with no arguments, whether or not the Peer interface is named.
  for (QString const& interfaceName : {peer, QString()}) {
    SCOPED_TRACE(interfaceName.toStdString());
    QDBusMessage const ping = call(interfaceName, "Ping");
    EXPECT_EQ(ping.type(), QDBusMessage::ReplyMessage) << ping.errorMessage().toStdString();
    EXPECT_TRUE(ping.arguments().isEmpty());
  }
  // The machine's id is the same whoever answers (the bus library answers the
  // named call itself); a machine without one answers neither.
  QDBusMessage const named = call(peer, "GetMachineId");
  QDBusMessage const unnamed = call(QString(), "GetMachineId");
  // Both forms must succeed together or fail together.
  ASSERT_EQ(unnamed.type(), named.type()) << named.errorMessage().toStdString() << " / "
                                          << unnamed.errorMessage().toStdString();
  if (named.type() == QDBusMessage::ReplyMessage) {
    ASSERT_EQ(named.arguments().size(), 1);
    ASSERT_EQ(unnamed.arguments().size(), 1);
    QString const id = unnamed.arguments().at(0).toString();
    EXPECT_EQ(id, named.arguments().at(0).toString());
    // A machine id is 32 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(id).hasMatch()) << id.toStdString();
  } else {
    EXPECT_EQ(named.type(), QDBusMessage::ErrorMessage);
  }

  // An unknown method, whether on the launcher's own interface or on a standard one, gives
  // UnknownMethod.
  QDBusMessage const unknown = call(launcher, "Delete");
  EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(unknown.errorName(), unknownMethod);
  QDBusMessage const unknownStandard = call(introspectable, "Describe");
  EXPECT_EQ(unknownStandard.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(unknownStandard.errorName(), unknownMethod);
  QCoreApplication::processEvents();
  // None of these calls opened a file or raised the first instance.
  EXPECT_TRUE(app->opened.empty());
  EXPECT_EQ(raised, 0);
  app->RunWillTerminate();
}

// The launcher lists the standard Properties interface: asked about its own
// interface or a standard one, it answers that there are no properties; an
// interface it does not have is refused as unknown.
TEST(SingleInstanceTest, TheLauncherAnswersPropertiesCallsWithNoProperties) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  std::shared_ptr<RecordingApp> app = MakeApp();
  app->RunWillFinishLaunching();
  int raised = 0;
  SingleInstance first([&] { ++raised; });
  ASSERT_EQ(first.Claim(bus.Connect(), {}), LaunchRole::Primary);
  first.Serve(app.get());
  QDBusConnection caller = bus.Connect();
  QString const properties = QStringLiteral("org.freedesktop.DBus.Properties");
  auto const call = [&](char const* member, QVariantList const& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kDesktopApplicationId),
                                                          QString::fromLatin1(kLauncherObjectPath), properties,
                                                          QString::fromLatin1(member));
    message.setArguments(arguments);
    return caller.call(message, QDBus::BlockWithGui, 5000);
  };
  QString const unknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
  QString const unknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
  // The value is wrapped in QDBusVariant so that Set sends it as a variant (v), as the method
  // expects.
  QVariant const value = QVariant::fromValue(QDBusVariant(QVariant(1)));

  for (QString const& interfaceName :
       {QString::fromLatin1(kLauncherInterface), properties, QStringLiteral("org.freedesktop.DBus.Introspectable"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QString()}) {
    SCOPED_TRACE(interfaceName.toStdString());
    // GetAll on each listed interface, and on the empty name, returns an empty dictionary.
    QDBusMessage const all = call("GetAll", {interfaceName});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // The signature is checked so that an empty reply still carries the dictionary type a{sv}.
    EXPECT_EQ(all.signature(), QStringLiteral("a{sv}"));
    ASSERT_EQ(all.arguments().size(), 1);
    EXPECT_TRUE(qdbus_cast<QVariantMap>(all.arguments().at(0)).isEmpty());
    QDBusMessage const one = call("Get", {interfaceName, QStringLiteral("Files")});
    EXPECT_EQ(one.errorName(), unknownProperty);
    QDBusMessage const set = call("Set", {interfaceName, QStringLiteral("Files"), value});
    EXPECT_EQ(set.errorName(), unknownProperty);
  }

  QString const other = QStringLiteral("org.example.Other");
  EXPECT_EQ(call("GetAll", {other}).errorName(), unknownInterface);
  EXPECT_EQ(call("Get", {other, QStringLiteral("Files")}).errorName(), unknownInterface);
  EXPECT_EQ(call("Set", {other, QStringLiteral("Files"), value}).errorName(), unknownInterface);
  // GetAll with its interface argument missing is refused as InvalidArgs.
  EXPECT_EQ(call("GetAll", {}).errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
  EXPECT_EQ(call("Describe", {}).errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(app->opened.empty());
  EXPECT_EQ(raised, 0);
  app->RunWillTerminate();
}

// The built program as the first launch, handed a great many files in one
// call: the first (a folder) opens the New Item sheet, the others wait. A
// SIGTERM while they wait drops them and the program ends with 0; the names
// are counted in its log, not written out one by one.
TEST(SingleInstanceTest, ASignalWhileManyHandedOverFilesWaitEndsTheProgramCleanly) {
  PrivateBus bus;
  REQUIRE_PRIVATE_BUS(bus);
  Main::Testing::ScratchFolder scratch;
  std::string const folder = scratch / "Documents";
  std::filesystem::create_directories(folder);
  QProcess program;
  SetUpBuiltProgram(program, {}, scratch.Get(), bus.address);
  QString output;
  // readAll takes the data it returns out of the buffer, so each read is appended. Every check
  // then sees all the output so far.
  auto const readOutput = [&]() -> QString const& {
    output += QString::fromUtf8(program.readAll());
    return output;
  };
  program.start();
  QDBusConnection caller = bus.Connect();
  ASSERT_NE(caller.interface(), nullptr);
  QString const service = QString::fromLatin1(kDesktopApplicationId);
  // Waits up to 30 s for the program to own the application's name on the private bus, which means
  // it has started as the first instance.
  ASSERT_TRUE(SpinUntil([&] { return caller.interface()->isServiceRegistered(service).value(); }, 30000))
      << readOutput().toStdString();

  // 300000 copies of the same folder name are sent in one aay call.
  constexpr int kCount = 300000;
  QDBusMessage message = QDBusMessage::createMethodCall(service, QString::fromLatin1(kLauncherObjectPath),
                                                        QString::fromLatin1(kLauncherInterface),
                                                        QString::fromLatin1(kLauncherOpenFilesMethod));
  QByteArray const name = QByteArray::fromStdString(folder);
  QDBusArgument files;
  files.beginArray(QMetaType::fromType<QByteArray>());
  for (int i = 0; i < kCount; ++i) {
    files << name;
  }
  files.endArray();
  message << QVariant::fromValue(files);
  // Block is enough here because this process serves nothing on the bus and needs no events
  // handled while waiting.
  QDBusMessage const reply = caller.call(message, QDBus::Block, 30000);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  QString const opening = QStringLiteral("Opening \"%1\"").arg(QString::fromStdString(folder));
  // The log line for opening the folder shows the first file is open and the rest are waiting.
  ASSERT_TRUE(SpinUntil([&] { return readOutput().contains(opening); }, 30000)) << readOutput().toStdString();

  // On Unix, QProcess::terminate sends SIGTERM.
  program.terminate();
  bool const ended = SpinUntil(
      [&] {
        readOutput();
        return program.state() == QProcess::NotRunning;
      },
      30000);
  // A program that did not end is killed so no child outlives the test. ended stays false, so the
  // assert fails and shows the output.
  if (!ended) {
    program.kill();
    program.waitForFinished(5000);
  }
  readOutput();
  ASSERT_TRUE(ended) << output.toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
  // The count appears once as a number, here 300000.
  EXPECT_TRUE(output.contains(QStringLiteral("Files from another launch: %1").arg(kCount))) << output.toStdString();
  EXPECT_TRUE(output.contains(QStringLiteral("dropped the files still waiting to open"))) << output.toStdString();
  // Writing the names out one by one would print the folder 300000 times, so fewer than 10 shows
  // they were only counted.
  EXPECT_LT(output.count(QString::fromStdString(folder)), 10) << output.toStdString();
}

TEST(SingleInstanceTest, WithoutASessionBusTheProgramRunsAlone) {
  SingleInstance alone([] {});
  QDBusConnection const none =
      QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/quorvane-bus"), QStringLiteral("none"));
  // The socket path does not exist, so the connection never connects and Claim returns Alone, even
  // with a file to hand over.
  EXPECT_EQ(alone.Claim(none, {QStringLiteral("/x.encrypted")}), LaunchRole::Alone);
  // Removes the named connection from Qt's registry.
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

// The desktop entry opens files and names only types the shared-mime-info
// file defines, each with its glob.
TEST(SingleInstanceTest, TheDesktopEntryNamesTheProgramsOwnTypes) {
  auto const read = [](char const* name) {
    // Reads the source resources folder named by a build-time macro. A failed open is recorded,
    // and the empty text then fails the checks below.
    QFile file(QStringLiteral(QUORVANE_RESOURCE_SOURCES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
  };
  QString const entry = read("org.quorvane.Quorvane.desktop");
  QString const types = read("org.quorvane.Quorvane.xml");
  // %F tells the launcher to pass any number of local file paths.
  EXPECT_TRUE(entry.contains(QRegularExpression(QStringLiteral("(?m)^Exec=quorvane %F$"))));
  QRegularExpressionMatch const mimeLine = QRegularExpression(QStringLiteral("(?m)^MimeType=(.*)$")).match(entry);
  ASSERT_TRUE(mimeLine.hasMatch());
  struct Type {
    char const* name;
    char const* glob;
  };
  for (Type const& type : {Type{"application/x-quorvane-encrypted-backup", "*.encrypted"},
                           Type{"application/x-quorvane-secret-key", "*.encrypted-key"}}) {
    // MimeType lists types separated by semicolons, so the value is split on ";" and each type
    // must be one entry.
    EXPECT_TRUE(mimeLine.captured(1).split(u';').contains(QString::fromLatin1(type.name))) << type.name;
    // The glob must sit inside that same mime-type element. The tempered token stops at
    // "</mime-type>", so another type's glob cannot match. escape makes "*.encrypted" literal, and
    // the closing "\"/>" keeps it from matching "*.encrypted-key".
    QRegularExpression const definition(QStringLiteral("<mime-type type=\"%1\">(?:(?!</mime-type>)[\\s\\S])*<glob pattern=\"%2\"/>")
                                            .arg(QString::fromLatin1(type.name),
                                                 QRegularExpression::escape(QString::fromLatin1(type.glob))));
    EXPECT_TRUE(types.contains(definition)) << type.name;
  }
}

}  // namespace
}  // namespace Main::Ui::App
