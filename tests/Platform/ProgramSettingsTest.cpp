/*
 * Checks where program settings live, and that a settings file over the size limit, or one that is
 * not a regular file, is neither read nor changed. In those cases the defaults are used, and
 * values set in that run persist elsewhere. Each check points XDG_CONFIG_HOME at a fresh temporary
 * folder and puts the old value back afterwards.
 */
#include "Platform/ProgramSettings.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace Main::Platform {
namespace {

TEST(ProgramSettingsTest, LivesInTheConfigurationFolderAsQuorvaneConf) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  QByteArray const saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QString const fileName = MakeProgramSettings().fileName();
  qputenv("XDG_CONFIG_HOME", saved);
  EXPECT_EQ(fileName, QDir(config.path()).filePath("Quorvane/Quorvane.conf"));
}

TEST(ProgramSettingsTest, AnOutsizedFileOrAPipeIsLeftAloneAndTheDefaultsUsed) {
  // A key, then blank lines up to the size.
  auto const padded = [](int64_t size) {
    return [size](std::string const& path) {
      std::string contents = "[General]\nKey=1\n";
      // The 16-byte key section is padded with newlines to exactly size bytes, so the limit case
      // is kMaxProgramSettingsFileSize bytes and the next case one more.
      contents.resize(static_cast<size_t>(size), '\n');
      std::ofstream(path, std::ios::binary) << contents;
    };
  };
  struct Case {
    char const* name;
    std::function<void(std::string const&)> make;
    bool read;
  };
  Case const cases[] = {
      {"file at the limit", padded(kMaxProgramSettingsFileSize), true},
      {"file over the limit", padded(kMaxProgramSettingsFileSize + 1), false},
      {"named pipe", [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    std::filesystem::path const file = config.path().toStdString() + "/Quorvane/Quorvane.conf";
    std::filesystem::create_directory(file.parent_path());
    c.make(file.string());
    std::filesystem::file_status const before = std::filesystem::status(file);
    QByteArray const saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Opening the pipe to read it would end the test binary here instead of hanging it.
    ::alarm(30);
    {
      // The settings object ends with this block, before the alarm is cleared and the
      // configuration home restored.
      QSettings settings = MakeProgramSettings();
      // A key that was not read comes back empty, and toInt turns that into 0.
      EXPECT_EQ(settings.value(QStringLiteral("Key")).toInt(), c.read ? 1 : 0);
      if (!c.read) {
        // This run's settings are still kept, elsewhere.
        settings.setValue(QStringLiteral("Other"), 2);
        settings.sync();
        EXPECT_EQ(MakeProgramSettings().value(QStringLiteral("Other")).toInt(), 2);
      }
    }
    ::alarm(0);
    qputenv("XDG_CONFIG_HOME", saved);
    if (!c.read) {
      // The file keeps its type and, when regular, its oversized length, so nothing was written
      // into it.
      EXPECT_EQ(std::filesystem::status(file).type(), before.type());
      if (std::filesystem::is_regular_file(before)) {
        EXPECT_EQ(std::filesystem::file_size(file), static_cast<uintmax_t>(kMaxProgramSettingsFileSize + 1));
      }
    }
  }
}

}  // namespace
}  // namespace Main::Platform
