#include "Ui/App/SingleInstance.hpp"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QFile>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "CommonCpp/Check.hpp"
#include "CommonCpp/Log.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/App/AppImpBase.hpp"
#include "Ui/App/DesktopSession.hpp"

namespace Main::Ui::App {

namespace {

// How long a later launch waits for the first to take its files: the first may
// be busy in a modal loop, but a hung owner must not hold the launch forever.
constexpr int kForwardTimeoutMilliseconds = 10000;

// The bus's standard interfaces every object answers.
constexpr char kPeerInterface[] = "org.freedesktop.DBus.Peer";
constexpr char kIntrospectableInterface[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

bool IsUsableName(std::string const& bytes) {
  return !bytes.empty() && bytes.find('\0') == std::string::npos && IsValidUtf8(bytes);
}

// The current folder as the kernel reports it; empty when it cannot.
std::string GetCurrentFolder() {
  std::string folder(256, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};
    }
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

QString GetServiceName() { return QString::fromLatin1(kDesktopApplicationId); }

// The machine's id as the bus library reads it (32 hexadecimal digits); none
// when neither file holds one. Read here rather than through the library,
// whose call may end the process when it finds none.
std::optional<QString> ReadMachineIdQ() {
  for (char const* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
      continue;
    }
    QByteArray const id = file.read(64).trimmed();
    bool const hexadecimal = std::all_of(id.begin(), id.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (id.size() == 32 && hexadecimal) {
      return QString::fromLatin1(id);
    }
  }
  return std::nullopt;
}

// The answer to a call of org.freedesktop.DBus.Peer.
QDBusMessage AnswerPeerCall(QDBusMessage const& message) {
  if (!message.signature().isEmpty()) {
    return message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Takes no arguments"));
  }
  if (message.member() == QLatin1String("Ping")) {
    return message.createReply();
  }
  if (message.member() == QLatin1String("GetMachineId")) {
    if (std::optional<QString> const id = ReadMachineIdQ()) {
      return message.createReply(*id);
    }
    return message.createErrorReply(QDBusError::Failed, QStringLiteral("The machine has no id"));
  }
  return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
}

// Whether the launcher object has the interface: its own, or one of the standard
// ones (an empty name stands for any of them). None of them has a property.
bool IsLauncherObjectInterface(QString const& name) {
  return name.isEmpty() || name == QLatin1String(kLauncherInterface) || name == QLatin1String(kPeerInterface) ||
         name == QLatin1String(kIntrospectableInterface) || name == QLatin1String(kPropertiesInterface);
}

// The answer to a call of org.freedesktop.DBus.Properties: every interface the
// object has holds no property.
QDBusMessage AnswerPropertiesCall(QDBusMessage const& message) {
  QString const member = message.member();
  QString signature;
  if (member == QLatin1String("GetAll")) {
    signature = QStringLiteral("s");
  } else if (member == QLatin1String("Get")) {
    signature = QStringLiteral("ss");
  } else if (member == QLatin1String("Set")) {
    signature = QStringLiteral("ssv");
  } else {
    return message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
  }
  if (message.signature() != signature) {
    return message.createErrorReply(QDBusError::InvalidArgs,
                                    QStringLiteral("Expected arguments of type %1").arg(signature));
  }
  if (!IsLauncherObjectInterface(message.arguments().at(0).toString())) {
    return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No such interface"));
  }
  if (member == QLatin1String("GetAll")) {
    return message.createReply(QVariant::fromValue(QVariantMap()));
  }
  return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property"));
}

}  // namespace

std::optional<QString> MakeLaunchFileNameQ(std::string const& argument, std::string const& currentFolder) {
  if (!IsUsableName(argument)) {
    return std::nullopt;
  }
  if (argument.front() == '/') {
    return QString::fromStdString(argument);
  }
  // getcwd answers "(unreachable)..." for a folder outside the process's root.
  if (!IsUsableName(currentFolder) || currentFolder.front() != '/') {
    return std::nullopt;
  }
  std::string absolute = currentFolder;
  if (absolute.back() != '/') {
    absolute.push_back('/');
  }
  absolute += argument;
  return QString::fromStdString(absolute);
}

std::vector<QString> GetLaunchFileNames(int argc, char const* const* argv) {
  std::vector<QString> names;
  if (argc <= 1) {
    return names;
  }
  std::string const folder = GetCurrentFolder();
  for (int index = 1; index < argc; ++index) {
    if (std::optional<QString> name = MakeLaunchFileNameQ(argv[index], folder)) {
      names.push_back(std::move(*name));
    } else {
      // The argument itself may not be text: it is named by its place only.
      LogStream([index](std::ostringstream& out) {
        out << "Ignored command-line argument " << index << ": not a valid UTF-8 file name";
      });
    }
  }
  return names;
}

std::optional<QString> MakeForwardedFileNameQ(QByteArray const& name) {
  std::string const bytes = name.toStdString();
  if (!IsUsableName(bytes) || bytes.front() != '/') {
    return std::nullopt;
  }
  return QString::fromStdString(bytes);
}

void RaisePrimaryWindow() {
  QWidget* window = QApplication::activeWindow();
  if (window == nullptr) {
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
      Qt::WindowType const type = candidate->windowType();
      if (candidate->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
        window = candidate;
        break;
      }
    }
  }
  if (window == nullptr) {
    return;
  }
  if (window->isMinimized()) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  }
  window->raise();
  window->activateWindow();
  LogStream([window](std::ostringstream& out) {
    out << "Raised window \"" << window->windowTitle().toStdString() << "\"";
  });
}

// The exported object: the one method, its introspection, the standard
// interfaces, and an error for anything else sent to it.
class SingleInstance::LauncherObject final : public QDBusVirtualObject {
 public:
  explicit LauncherObject(SingleInstance* owner) : owner_(owner) {}

  QString introspect(QString const& /*path*/) const override {
    return QStringLiteral(
               "<interface name=\"%1\"><method name=\"%2\"><arg name=\"files\" type=\"aay\" direction=\"in\"/>"
               "</method></interface>")
        .arg(QString::fromLatin1(kLauncherInterface), QString::fromLatin1(kLauncherOpenFilesMethod));
  }

  bool handleMessage(QDBusMessage const& message, QDBusConnection const& connection) override {
    if (message.type() != QDBusMessage::MethodCallMessage) {
      return false;
    }
    QString const interfaceName = message.interface();
    QString const member = message.member();
    // The bus library may answer Peer calls itself before they get here; those
    // that name no interface always come here.
    if (interfaceName == QLatin1String(kPeerInterface) ||
        (interfaceName.isEmpty() && (member == QLatin1String("Ping") || member == QLatin1String("GetMachineId")))) {
      connection.send(AnswerPeerCall(message));
      return true;
    }
    if (interfaceName == QLatin1String(kPropertiesInterface)) {
      connection.send(AnswerPropertiesCall(message));
      return true;
    }
    // Qt answers introspection (introspect()'s interface with the standard
    // ones) when it is left the call.
    if (interfaceName == QLatin1String(kIntrospectableInterface) ||
        (interfaceName.isEmpty() && member == QLatin1String("Introspect") && message.signature().isEmpty())) {
      return false;
    }
    bool const ours = (interfaceName.isEmpty() || interfaceName == QLatin1String(kLauncherInterface)) &&
                      member == QLatin1String(kLauncherOpenFilesMethod);
    if (!ours) {
      connection.send(message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method")));
      return true;
    }
    if (message.signature() != QLatin1String("aay")) {
      connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Expected a list of file names (aay)")));
      return true;
    }
    QList<QByteArray> const names = qdbus_cast<QList<QByteArray>>(message.arguments().at(0));
    // The caller waits for the answer: it goes before the files are handled.
    connection.send(message.createReply());
    owner_->HandleForwardedFileNames(std::vector<QByteArray>(names.begin(), names.end()));
    return true;
  }

 private:
  SingleInstance* const owner_;
};

SingleInstance::SingleInstance(std::function<void()> raiseWindow) : raiseWindow_(std::move(raiseWindow)) {
  CHECK(raiseWindow_ != nullptr);
}

SingleInstance::~SingleInstance() {
  if (connection_.has_value()) {
    if (ownsName_) {
      connection_->unregisterService(GetServiceName());
    }
    connection_->unregisterObject(QString::fromLatin1(kLauncherObjectPath));
  }
}

LaunchRole SingleInstance::Claim(QDBusConnection connection, std::vector<QString> const& fileNames) {
  CHECK(!connection_.has_value());
  if (!connection.isConnected() || connection.interface() == nullptr) {
    return LaunchRole::Alone;
  }
  QString const path = QString::fromLatin1(kLauncherObjectPath);
  // The object is there before the name: a launch that sees the name owned
  // can call at once.
  object_ = std::make_unique<LauncherObject>(this);
  if (!connection.registerVirtualObject(path, object_.get(), QDBusConnection::SingleNode)) {
    LogStdString("Could not export the launcher object on the session bus; running on our own");
    object_.reset();
    return LaunchRole::Alone;
  }
  connection_ = connection;
  QDBusReply<QDBusConnectionInterface::RegisterServiceReply> const reply = connection.interface()->registerService(
      GetServiceName(), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    LogStream([&](std::ostringstream& out) {
      out << "Could not ask the session bus for the application's name (" << reply.error().message().toStdString()
          << "); running on our own";
    });
    return LaunchRole::Alone;
  }
  if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    ownsName_ = true;
    return LaunchRole::Primary;
  }

  connection_->unregisterObject(path);
  connection_.reset();
  object_.reset();
  QDBusMessage call = QDBusMessage::createMethodCall(GetServiceName(), path, QString::fromLatin1(kLauncherInterface),
                                                     QString::fromLatin1(kLauncherOpenFilesMethod));
  QDBusArgument files;
  files.beginArray(QMetaType::fromType<QByteArray>());
  for (QString const& name : fileNames) {
    files << name.toUtf8();
  }
  files.endArray();
  call << QVariant::fromValue(files);
  QDBusMessage const answer = connection.call(call, QDBus::Block, kForwardTimeoutMilliseconds);
  if (answer.type() != QDBusMessage::ReplyMessage) {
    LogStream([&](std::ostringstream& out) {
      out << "The running Quorvane did not take the files (" << answer.errorMessage().toStdString() << ")";
    });
    return LaunchRole::ForwardingFailed;
  }
  return LaunchRole::Forwarded;
}

void SingleInstance::Serve(AppImpBase* app) {
  CHECK(app != nullptr);
  app_ = app;
  for (QString const& name : std::exchange(waitingFileNames_, {})) {
    app_->OpenFileNamedWhenRunning(name);
  }
}

void SingleInstance::HandleForwardedFileNames(std::vector<QByteArray> const& names) {
  // A hand-over may hold a great many names: counted, not written out.
  LogStream([&names](std::ostringstream& out) { out << "Files from another launch: " << names.size(); });
  size_t ignored = 0;
  for (QByteArray const& bytes : names) {
    std::optional<QString> name = MakeForwardedFileNameQ(bytes);
    if (!name.has_value()) {
      ++ignored;
    } else if (app_ != nullptr) {
      app_->OpenFileNamedWhenRunning(*name);
    } else {
      waitingFileNames_.push_back(std::move(*name));
    }
  }
  if (ignored > 0) {
    LogStream([ignored](std::ostringstream& out) {
      out << "Ignored file names from another launch (not absolute UTF-8 file names): " << ignored;
    });
  }
  raiseWindow_();
}

}  // namespace Main::Ui::App
