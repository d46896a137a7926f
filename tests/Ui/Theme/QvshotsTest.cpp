// qvshots renders the screens' shared pieces (the big button, the toolbars and
// their controls) in every variant without failing.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStringList>

#include <string>

#include "Support/ScratchFolder.hpp"

namespace {

TEST(QvshotsTest, RendersTheScreensPiecesInEveryVariant) {
  Main::Testing::ScratchFolder folder;
  QStringList const scenes = {"big-button", "toolbar", "toolbar-controls"};
  QProcess qvshots;
  qvshots.start(QStringLiteral(QUORVANE_QVSHOTS), QStringList{QString::fromStdString(folder.Get())} + scenes);
  ASSERT_TRUE(qvshots.waitForFinished(60000));
  EXPECT_EQ(qvshots.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(qvshots.exitCode(), 0) << qvshots.readAllStandardError().toStdString();
  for (QString const& scene : scenes) {
    for (char const* variant : {"-light", "-dark", "-inactive-light", "-inactive-dark"}) {
      std::string const path = folder / (scene.toStdString() + variant + ".png");
      QImage const picture(QString::fromStdString(path));
      EXPECT_FALSE(picture.isNull()) << path;
    }
  }
}

}  // namespace
