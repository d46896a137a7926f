#include "Toolkit/Layout/Program.hpp"

#include "CommonCpp/Check.hpp"

namespace Main::Ui::Framer {

ObjectAttributeRefSet MakeObjectAttributeRefSet() {
  ObjectAttributeRefSet set;
  set.max_load_factor(1.0F);
  return set;
}

ProgramEquation::ProgramEquation(ProgramEquationKind kind, ObjectAttributeRef const& target,
                                 ObjectAttributeRefSet dependencies)
    : kind_(kind), target_(target), dependencies_(std::move(dependencies)) {
  CHECK(!dependencies_.contains(target_));
}

ProgramEquation ProgramEquation::MakeAutoEquation(ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies,
                                                  std::unordered_set<ObjectId> members) {
  ProgramEquation equation(ProgramEquationKind::Auto, target, std::move(dependencies));
  equation.autoMembers_ = std::move(members);
  return equation;
}

ProgramEquation ProgramEquation::MakeTextEquation(ObjectAttributeRef const& target, ObjectAttributeRefSet dependencies,
                                                  std::shared_ptr<Definition::EquationExpression::Instance> expression,
                                                  int64_t line) {
  ProgramEquation equation(ProgramEquationKind::Text, target, std::move(dependencies));
  equation.expression_ = ProgramExpression{std::move(expression), line};
  return equation;
}

ProgramEquation ProgramEquation::MakeProvidedEquation(ObjectAttributeRef const& target,
                                                      ObjectAttributeRefSet dependencies) {
  return ProgramEquation(ProgramEquationKind::Provided, target, std::move(dependencies));
}

ProgramEquation ProgramEquation::MakeFrameRelationEquation(ObjectAttributeRef const& target,
                                                           ObjectAttributeRefSet dependencies,
                                                           std::unordered_set<StandardLayoutAttributeName> known) {
  ProgramEquation equation(ProgramEquationKind::FrameRelation, target, std::move(dependencies));
  equation.frameKnown_ = std::move(known);
  return equation;
}

ProgramEquation ProgramEquation::MakeBaseFromDerivedEquation(ObjectAttributeRef const& target,
                                                             ObjectAttributeRefSet dependencies,
                                                             LayoutAttributeName const& derivedName) {
  ProgramEquation equation(ProgramEquationKind::BaseFromDerived, target, std::move(dependencies));
  equation.derivedName_ = derivedName;
  return equation;
}

ProgramEquation ProgramEquation::MakeDerivedFromBaseEquation(ObjectAttributeRef const& target,
                                                             ObjectAttributeRefSet dependencies) {
  return ProgramEquation(ProgramEquationKind::DerivedFromBase, target, std::move(dependencies));
}

std::unordered_set<ObjectId> const& ProgramEquation::GetAutoMembers() const {
  CHECK(autoMembers_.has_value());
  return *autoMembers_;
}

std::shared_ptr<Definition::EquationExpression::Instance> const& ProgramEquation::GetExpression() const {
  CHECK(expression_.has_value());
  return expression_->expression;
}

int64_t ProgramEquation::GetLine() const {
  CHECK(expression_.has_value());
  return expression_->line;
}

std::unordered_set<StandardLayoutAttributeName> const& ProgramEquation::GetFrameKnown() const {
  CHECK(frameKnown_.has_value());
  return *frameKnown_;
}

LayoutAttributeName const& ProgramEquation::GetDerivedName() const {
  if (kind_ == ProgramEquationKind::DerivedFromBase) {
    return target_.GetAttributeName();
  }
  CHECK(derivedName_.has_value());
  return *derivedName_;
}

}  // namespace Main::Ui::Framer
