#include "CommonCpp/Changeflow/Context.hpp"

#include <utility>

#include "CommonCpp/Changeflow/NodeBase.hpp"
#include "CommonCpp/Check.hpp"
#include "CommonCpp/Threading.hpp"

namespace Main::Changeflow {

namespace {

constexpr uint32_t kRealContext = 0;
constexpr uint32_t kInertContext = 1;

}  // namespace

ContextPtr MakeContext(std::shared_ptr<NodeBase> const& origin) {
  CHECK(IsMainThread());
  return std::make_shared<Context>(Context::Token{}, kRealContext, origin);
}

ContextPtr MakeInertContext() {
  CHECK(IsMainThread());
  return std::make_shared<Context>(Context::Token{}, kInertContext, nullptr);
}

Context::Context(Token, uint32_t kind, std::shared_ptr<NodeBase> origin)
    : kind_(kind), origin_(std::move(origin)) {}

void Context::BeginScope() {
  CHECK(depth_ >= 0);
  if (IsInert()) {
    return;
  }
  ++depth_;
}

void Context::EndScope() {
  CHECK(depth_ >= 1);
  --depth_;
  if (depth_ != 0) {
    return;
  }
  // The cycle ends. The touched nodes are taken out of the context first, so a
  // node that emits through this context from its end notification starts a
  // new cycle of its own instead of changing the list being walked. The local
  // list keeps every touched node alive until all notifications have run.
  std::vector<std::shared_ptr<NodeBase>> touched = std::move(touchedList_);
  touchedList_.clear();
  touchedSet_.clear();
  for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
    (*it)->Changeflow_HandleContextEnd(*this);
  }
}

void Context::Touch(std::shared_ptr<NodeBase> const& node) {
  CHECK(node);
  if (IsInert()) {
    return;
  }
  if (touchedSet_.find(node) != touchedSet_.end()) {
    return;
  }
  touchedList_.push_back(node);
  bool const inserted = touchedSet_.insert(node).second;
  CHECK(inserted);
  node->Changeflow_HandleTouch(*this);
}

}  // namespace Main::Changeflow
