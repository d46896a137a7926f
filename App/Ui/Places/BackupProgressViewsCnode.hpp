// The progress views of a running backup (a title, a bar and a subtitle),
// which the Files screen shows above its list and the navigator in its bottom
// strip. The node makes its views while it is made and hands each to its
// delegate, which places them by name; once engaged it follows the backuper.
//
// Until the Files screen lands, this is the least the shell needs: the three
// views, engaged and disengaged with their owner, showing that a backup runs.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class BackupProgressViewsCnodeDelegate : public virtual Interface {
 public:
  // 0 the Files screen's look, 1 the navigator's.
  virtual uint32_t BackupProgressViewsCnode_GetAppearance() = 0;
  // The owner registers the view under the name and adds it to its root view.
  virtual void BackupProgressViewsCnode_AddView(View* view, Main::String const& name) = 0;
};

class BackupProgressViewsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

namespace BackupProgressViewsCnodeImp {
// Adds "BackupProgressTitleLabel", "BackupProgressBar" and
// "BackupProgressSubtitleLabel" through the delegate before it returns. A null
// delegate stops the program.
std::shared_ptr<BackupProgressViewsCnode> Make(std::shared_ptr<BackupProgressViewsCnodeDelegate> const& delegate);
}  // namespace BackupProgressViewsCnodeImp

}  // namespace Main::Ui
