#include "Toolkit/Layout/Evaluation.hpp"

#include <cstdint>
#include <vector>

#include "CommonCpp/Check.hpp"
#include "Toolkit/View/View.hpp"
#include "Toolkit/Geometry.hpp"
#include "Toolkit/Layout/Expression.hpp"
#include "Toolkit/Layout/Functions.hpp"
#include "Toolkit/Layout/Unit.hpp"

namespace Main::Ui::Framer {

namespace EE = Definition::EquationExpression;

LayoutAttributes const& GetObjectLayoutAttributesFromViews(ViewsMap const& views, ObjectId const& object) {
  switch (object.GetKind()) {
    case ObjectKind::View: {
      auto const found = views.find(object.GetViewName());
      CHECK(found != views.end());
      CHECK(found->second != nullptr);
      std::shared_ptr<LayoutAttributes> const attributes = found->second->GetLayoutAttributes();
      CHECK(attributes != nullptr);
      // The view keeps its set alive (each class shares one for its lifetime).
      return *attributes;
    }
    case ObjectKind::Bounds:
      return LayoutAttributes::GetStandardBasicShared();
    case ObjectKind::Area:
      return LayoutAttributes::GetStandardBasicCoreShared(
          static_cast<AxisMask>(object.GetAreaId().GetArea().GetAxisMask()));
  }
  CHECK(false);
  return LayoutAttributes::GetStandardBasicShared();
}

LayoutAttributeName MakeOriginAttributeName(ViewsMap const& views, ObjectId const& object,
                                            PairRelation const& relation) {
  LayoutAttributes const& attributes = GetObjectLayoutAttributesFromViews(views, object);
  return attributes.MakeName(relation.axis == 1 ? StandardLayoutAttributeName::ActualY
                                                : StandardLayoutAttributeName::ActualX);
}

namespace {

double ReadNumber(Number const& number, double pixelsPerPoint) {
  double const value =
      number.kind == NumberKind::Real ? number.realValue : static_cast<double>(number.integerValue);
  if (number.pixels) {
    return ConvertLengthBetweenUnits(Unit::Pixels, Unit::Points, value, pixelsPerPoint);
  }
  return RoundPtToPixels(value, pixelsPerPoint);
}

double ReadReference(ViewsMap const& views, Program const& program, ComputedValues const& values,
                     ObjectAttributeRef const& target, Definition::NameReference const& reference) {
  Definition::NameReferenceKind const kind = reference.GetKind();
  CHECK(kind == Definition::NameReferenceKind::Attribute || kind == Definition::NameReferenceKind::ObjectAttribute);
  ObjectId const object =
      kind == Definition::NameReferenceKind::Attribute ? target.GetObjectId() : reference.GetObject();
  LayoutAttributes const& attributes = GetObjectLayoutAttributesFromViews(views, object);
  ObjectAttributeRef const referenced(
      object, LayoutAttributeName::MakeFromText(reference.GetAttribute(), attributes.GetNameDmap().GetBackward()),
      false);
  PairRelation const& relation = program.pairRelations.at({referenced, target});
  double value = values.at(referenced);
  if (relation.active) {
    // Carry the position from the referenced object's area into the target's.
    for (ObjectId const& area : relation.fromChain) {
      value += values.at(ObjectAttributeRef(area, MakeOriginAttributeName(views, area, relation), false));
    }
    for (ObjectId const& area : relation.toChain) {
      value -= values.at(ObjectAttributeRef(area, MakeOriginAttributeName(views, area, relation), false));
    }
  }
  return value;
}

}  // namespace

double EvaluateExpression(double pixelsPerPoint, ViewsMap const& views, Program const& program,
                          ComputedValues const& values, ObjectAttributeRef const& target,
                          EE::Instance const& expression) {
  std::vector<double> stack;
  for (EE::Term const& term : expression.terms) {
    if (term.kind == EE::TermKind::Operator) {
      size_t const arity = Parser::IsBinaryOperator(term.op) ? 2 : 1;
      CHECK(stack.size() >= arity);
      double const* const first = stack.data() + (stack.size() - arity);
      double const value = Parser::ApplyOperator(term.op, first, first + arity);
      stack.resize(stack.size() - arity);
      stack.push_back(RoundPtToPixels(value, pixelsPerPoint));
      continue;
    }
    EE::Operand const& operand = term.operand;
    switch (operand.kind) {
      case EE::OperandKind::Number:
        stack.push_back(ReadNumber(operand.number, pixelsPerPoint));
        break;
      case EE::OperandKind::Auto:
        stack.push_back(values.at(ObjectAttributeRef(target.GetObjectId(), target.GetAttributeName(), true)));
        break;
      case EE::OperandKind::Reference:
        CHECK(operand.reference.has_value());
        stack.push_back(ReadReference(views, program, values, target, *operand.reference));
        break;
      case EE::OperandKind::FunctionCall: {
        std::vector<double> arguments;
        arguments.reserve(operand.arguments.size());
        for (std::unique_ptr<EE::Instance> const& argument : operand.arguments) {
          CHECK(argument != nullptr);
          arguments.push_back(EvaluateExpression(pixelsPerPoint, views, program, values, target, *argument));
        }
        Function const& function = GetFunctionTable().at(operand.functionName);
        stack.push_back(RoundPtToPixels(function.evaluate(arguments), pixelsPerPoint));
        break;
      }
      default:
        CHECK(false);
    }
  }
  CHECK(stack.size() == 1);
  return stack.front();
}

}  // namespace Main::Ui::Framer
