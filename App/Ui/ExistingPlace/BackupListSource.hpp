// The source of an item's backups list: one section without header, one
// 36-point row per backup of the item, in the monitor's order (newest first),
// the backup being written included. It keeps no copy: every answer reads the
// monitor's status of the item again, so the list never shows a stale one. An
// item without a status, or whose status holds a scan error, has no rows. Rows
// act only through their buttons. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CommonCpp/Interface.hpp"
#include "Core/Model/Place.hpp"
#include "Core/Monitor/Scanner.hpp"
#include "Toolkit/List/LogicalId.hpp"
#include "Toolkit/List/Source.hpp"
#include "Ui/Access/CoreAccess.hpp"
#include "Ui/Shared/BackupRowView.hpp"

namespace Main::Ui::ExistingPlace {

class BackupListSourceDelegate : public virtual Interface {
 public:
  virtual Core::PlaceId BackupListSource_GetPlaceId() = 0;
  // The delegate of every row the source configures.
  virtual std::shared_ptr<BackupRowViewDelegate> BackupListSource_GetRowViewDelegate() = 0;
};

// A row's id is its index.
using BackupRowId = List::GenericRowLogicalId<long long>;

class BackupListSource : public virtual List::Source {
 public:
  // A null delegate stops the program; it must outlive the source. The source
  // reads the monitor through getCore.
  static std::unique_ptr<BackupListSource> Create(BackupListSourceDelegate* delegate,
                                                  CoreGetter getCore = GetCoreOfTheApp());

  // No row at all (the same items as the row count).
  virtual bool IsEmpty() = 0;
};

}  // namespace Main::Ui::ExistingPlace
