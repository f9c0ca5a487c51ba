// The stand-in's component registry: pages, classes, creation with an owner
// and resources.
#include <gtest/gtest.h>

#include <memory>

#include "platform/registry.h"
#include "platform/system.h"

using namespace platform;

namespace {

// A component that reports its own deletion.
class Probe : public TComponent {
 public:
  explicit Probe(TComponent* owner) : TComponent(owner) {}
  ~Probe() override {
    // The flag is written during deletion, so the bool it points to must outlive the component.
    if (deleted) *deleted = true;
  }
  bool* deleted = nullptr;
};

// A second type, so that a cast can tell which factory made a component.
class Other : public TComponent {
 public:
  using TComponent::TComponent;
};

using Names = std::vector<std::string>;

TEST(Registry, KeepsPagesAndClassesInOrder) {
  TComponentRegistry registry;
  registry.RegisterComponents("Samples", {ComponentClassOf<Probe>("TProbe"),
                                          ComponentClassOf<Other>("TOther")});
  registry.RegisterComponents("Extra", {ComponentClassOf<Other>("TThird")});
  // Page names ignore case: this adds to the page "Samples", which keeps its first spelling.
  registry.RegisterComponents("samples", {ComponentClassOf<Other>("TFourth")});

  EXPECT_EQ(registry.Pages(), (Names{"Samples", "Extra"}));
  EXPECT_EQ(registry.ClassesOn("Samples"),
            (Names{"TProbe", "TOther", "TFourth"}));
  EXPECT_EQ(registry.ClassesOn("EXTRA"), (Names{"TThird"}));
  EXPECT_TRUE(registry.ClassesOn("Nowhere").empty());
}

TEST(Registry, RegisteringAgainMovesTheClassAndKeepsOtherPagesInPlace) {
  TComponentRegistry registry;
  registry.RegisterComponents("A", {ComponentClassOf<Probe>("TProbe")});
  registry.RegisterComponents("B", {ComponentClassOf<Other>("TOther")});
  registry.RegisterComponents("C", {ComponentClassOf<Other>("TThird")});

  // The same registration twice changes nothing.
  registry.RegisterComponents("B", {ComponentClassOf<Other>("TOther")});
  EXPECT_EQ(registry.Pages(), (Names{"A", "B", "C"}));
  EXPECT_EQ(registry.ClassesOn("B"), (Names{"TOther"}));

  // Moving the only class of A to C empties A, which goes.
  registry.RegisterComponents("C", {ComponentClassOf<Other>("tprobe")});
  EXPECT_EQ(registry.Pages(), (Names{"B", "C"}));
  EXPECT_EQ(registry.ClassesOn("C"), (Names{"TThird", "tprobe"}));
  // And its factory is the new one.
  const std::unique_ptr<TComponent> made(
      registry.CreateComponent("TProbe", nullptr));
  // The earlier factory made a Probe, for which this cast would give null.
  EXPECT_NE(dynamic_cast<Other*>(made.get()), nullptr);
}

// In the first call the valid TProbe stands ahead of the broken entry. That no page exists
// afterwards shows that the list is checked before anything is registered.
TEST(Registry, RefusesAClassWithoutNameOrFactoryAndRegistersNothing) {
  TComponentRegistry registry;
  EXPECT_THROW(registry.RegisterComponents(
                   "Samples", {ComponentClassOf<Probe>("TProbe"),
                               ComponentClass{"TBroken", nullptr}}),
               Exception);
  EXPECT_THROW(
      registry.RegisterComponents("Samples", {ComponentClassOf<Probe>("")}),
      Exception);
  EXPECT_THROW(
      registry.RegisterComponents("", {ComponentClassOf<Probe>("TProbe")}),
      Exception);
  EXPECT_TRUE(registry.Pages().empty());
  EXPECT_FALSE(registry.FindClass("TProbe"));
}

TEST(Registry, CreatesByNameWithTheOwnerThatDeletesIt) {
  TComponentRegistry registry;
  registry.RegisterComponents("Samples", {ComponentClassOf<Probe>("TProbe")});

  auto owner = std::make_unique<TComponent>(nullptr);
  TComponent* made = registry.CreateComponent("tPROBE", owner.get());
  auto* probe = dynamic_cast<Probe*>(made);
  // Stops here if the cast failed, as the pointer is used below.
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->Owner(), owner.get());
  ASSERT_EQ(owner->Components().size(), 1u);
  EXPECT_EQ(owner->Components()[0], made);

  bool deleted = false;
  probe->deleted = &deleted;
  // Deleting the owner deletes the component it holds, so made and probe must not be used after
  // this line.
  owner.reset();
  EXPECT_TRUE(deleted);

  // An unknown class name gives null instead of an exception, so callers have to check the result.
  EXPECT_EQ(registry.CreateComponent("TMissing", nullptr), nullptr);
  EXPECT_FALSE(registry.FindClass("TMissing"));
  ASSERT_TRUE(registry.FindClass("TProbe"));
  EXPECT_EQ(registry.FindClass("TProbe")->ClassName, "TProbe");
}

TEST(Registry, FindsResourcesByKindAndNameAndReplacesThem) {
  TComponentRegistry registry;
  registry.RegisterResource("BITMAP", "TPROBE", {1, 2, 3});
  registry.RegisterResource("DESCRIPTION", "TPROBE", {'d'});

  EXPECT_EQ(registry.FindResource("bitmap", "tprobe"),
            (ResourceBytes{1, 2, 3}));
  EXPECT_EQ(registry.FindResource("DESCRIPTION", "TPROBE"),
            (ResourceBytes{'d'}));
  // Kind and name must both match: TOTHER has no bitmap, and TPROBE has no icon.
  EXPECT_FALSE(registry.FindResource("BITMAP", "TOTHER"));
  EXPECT_FALSE(registry.FindResource("ICON", "TPROBE"));

  // The class bitmap is looked up by the class name in capitals.
  EXPECT_EQ(registry.FindClassBitmap("TProbe"), (ResourceBytes{1, 2, 3}));
  EXPECT_FALSE(registry.FindClassBitmap("TOther"));

  // The same kind and name in another case replace the old bytes, so {9} takes the place of {1, 2,
  // 3}.
  registry.RegisterResource("Bitmap", "TProbe", {9});
  EXPECT_EQ(registry.FindClassBitmap("TProbe"), (ResourceBytes{9}));
}

}  // namespace
