#include "Platform/ProgramSettings.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace Main::Platform
