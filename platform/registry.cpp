// The component registry: pages of component classes and named resources.
#include "platform/registry.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/system.h"

namespace platform {

namespace {

// Keeps an ordered list of pages, each with its component classes in order, and a separate list of
// resources found by kind and name. Names are compared without regard to case but keep the
// spelling they were stored with. RegisterComponents removes a class by name before adding it, so
// a class sits on one page at a time, and lookups return copies. The free functions at the end
// forward to the single registry held by ComponentRegistry. Nothing here locks, so registering
// must not overlap with other calls.
bool SameText(const std::string& a, const std::string& b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

void TComponentRegistry::RegisterComponents(
    const std::string& page, std::vector<ComponentClass> classes) {
  if (page.empty()) {
    throw Exception("RegisterComponents: the page has no name");
  }
  // The whole batch is checked before anything changes, so a throw leaves the registry as it was.
  for (const ComponentClass& cls : classes) {
    if (cls.ClassName.empty() || !cls.Create) {
      throw Exception("RegisterComponents: a class on page \"" + page +
                      "\" has no name or no factory");
    }
  }
  for (ComponentClass& cls : classes) {
    // Removing the old entry first makes a repeated registration a move to the end of the named
    // page. Within one batch, the last of two classes with the same name stays.
    Unregister(cls.ClassName);
    // A page that the call above has just emptied is still in the list and is found here, so
    // registering a page's only class again does not cost the page its place.
    auto it = std::ranges::find_if(
        pages_, [&](const Page& p) { return SameText(p.Name, page); });
    // insert returns an iterator to the new page, needed because growing the vector can invalidate
    // the old one. The page keeps the spelling of its first registration.
    if (it == pages_.end()) it = pages_.insert(pages_.end(), Page{page, {}});
    it->Classes.push_back(std::move(cls));
  }
  // A page whose classes all moved elsewhere goes; the others keep their place.
  std::erase_if(pages_, [](const Page& p) { return p.Classes.empty(); });
}

// An unknown name changes nothing. A page left empty stays in the list here; RegisterComponents
// drops it once its batch is in.
void TComponentRegistry::Unregister(const std::string& className) {
  for (Page& page : pages_) {
    std::erase_if(page.Classes, [&](const ComponentClass& c) {
      return SameText(c.ClassName, className);
    });
  }
}

std::optional<ComponentClass> TComponentRegistry::FindClass(
    const std::string& className) const {
  for (const Page& page : pages_) {
    for (const ComponentClass& cls : page.Classes) {
      if (SameText(cls.ClassName, className)) return cls;
    }
  }
  return std::nullopt;
}

TComponent* TComponentRegistry::CreateComponent(const std::string& className,
                                                TComponent* owner) const {
  // cls is a copy, so the factory stays valid while it runs even if it registers classes and so
  // rearranges the pages. An unknown name gives nullptr.
  const std::optional<ComponentClass> cls = FindClass(className);
  return cls ? cls->Create(owner) : nullptr;
}

std::vector<std::string> TComponentRegistry::Pages() const {
  std::vector<std::string> names;
  for (const Page& page : pages_) names.push_back(page.Name);
  return names;
}

std::vector<std::string> TComponentRegistry::ClassesOn(
    const std::string& page) const {
  std::vector<std::string> names;
  for (const Page& p : pages_) {
    // Registration merges page names that differ only in case, so at most one page gets past this
    // test. An unknown page gives an empty list.
    if (!SameText(p.Name, page)) continue;
    for (const ComponentClass& cls : p.Classes) names.push_back(cls.ClassName);
  }
  return names;
}

void TComponentRegistry::RegisterResource(const std::string& kind,
                                          const std::string& name,
                                          ResourceBytes bytes) {
  for (Resource& r : resources_) {
    // Both kind and name must match, so one name can serve several kinds. A match has only its
    // bytes replaced and keeps its stored spelling.
    if (SameText(r.Kind, kind) && SameText(r.Name, name)) {
      r.Bytes = std::move(bytes);
      return;
    }
  }
  resources_.push_back({kind, name, std::move(bytes)});
}

// Returns a copy of the bytes. A resource registered with no bytes still counts as found, unlike
// nullopt for a missing one.
std::optional<ResourceBytes> TComponentRegistry::FindResource(
    const std::string& kind, const std::string& name) const {
  for (const Resource& r : resources_) {
    if (SameText(r.Kind, kind) && SameText(r.Name, name)) return r.Bytes;
  }
  return std::nullopt;
}

std::optional<ResourceBytes> TComponentRegistry::FindClassBitmap(
    const std::string& className) const {
  // A class bitmap is a resource of kind BITMAP named after the class: "TPanel" is looked up as
  // "TPANEL". FindResource ignores case, so the registered name may use either spelling.
  return FindResource("BITMAP", UpperCase(className));
}

TComponentRegistry& ComponentRegistry() {
  // Built on the first call, so static initialisers in other source files can register classes
  // whatever order they run in.
  static TComponentRegistry registry;
  return registry;
}

void RegisterComponents(const std::string& page,
                        std::vector<ComponentClass> classes) {
  ComponentRegistry().RegisterComponents(page, std::move(classes));
}

std::optional<ComponentClass> FindClass(const std::string& className) {
  return ComponentRegistry().FindClass(className);
}

TComponent* CreateComponent(const std::string& className, TComponent* owner) {
  return ComponentRegistry().CreateComponent(className, owner);
}

std::vector<std::string> Pages() { return ComponentRegistry().Pages(); }

std::vector<std::string> ClassesOn(const std::string& page) {
  return ComponentRegistry().ClassesOn(page);
}

void RegisterResource(const std::string& kind, const std::string& name,
                      ResourceBytes bytes) {
  ComponentRegistry().RegisterResource(kind, name, std::move(bytes));
}

std::optional<ResourceBytes> FindResource(const std::string& kind,
                                          const std::string& name) {
  return ComponentRegistry().FindResource(kind, name);
}

std::optional<ResourceBytes> FindClassBitmap(const std::string& className) {
  return ComponentRegistry().FindClassBitmap(className);
}

}  // namespace platform
