// The progress views of a running extraction, which the History screen, an
// item's backups and the navigator's bottom strip show. The node makes its
// views while it is made and hands each to its delegate, which places them by
// name; once engaged it follows the extractor.
//
// Until the History screens land, this is the least the shell needs: the
// title, bar and subtitle, engaged and disengaged with their owner.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Interface.hpp"
#include "CommonCpp/String.hpp"
#include "Toolkit/View/View.hpp"

namespace Main::Ui {

class ExtractionProgressViewsCnodeDelegate : public virtual Interface {
 public:
  // 0 the History screen's look, 1 an item's backups, 2 the navigator's.
  virtual uint32_t ExtractionProgressViewsCnode_GetAppearance() = 0;
  virtual void ExtractionProgressViewsCnode_AddView(View* view, Main::String const& name) = 0;
  // An extraction this node followed has finished; nothing by default.
  virtual void ExtractionProgressViewsCnode_HandleExtractionFinished();
};

class ExtractionProgressViewsCnode : public Changeflow::NodeBase, public virtual Interface {
 public:
  // Adds "ExtractionProgressTitleLabel", "ExtractionProgressBar" and
  // "ExtractionProgressSubtitleLabel" through the delegate before it returns.
  // A null delegate stops the program.
  static std::shared_ptr<ExtractionProgressViewsCnode> Create(
      std::shared_ptr<ExtractionProgressViewsCnodeDelegate> const& delegate);

  virtual void Engage() = 0;
  virtual void Disengage() = 0;
};

}  // namespace Main::Ui
