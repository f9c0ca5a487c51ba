// The component registry of the stand-in: what a form designer knows of the
// components a design-time library offers.
//
// A library's Register calls RegisterComponents with a palette page and the
// classes to show on it; the designer lists Pages() and ClassesOn(page),
// creates a class by name with the form as owner (CreateComponent), and
// finds the palette bitmap of a class as the BITMAP resource named after the
// class in capitals (FindClassBitmap("TZoetra") looks up "TZOETRA").
//
//   using namespace platform;
//   RegisterComponents("Samples", {ComponentClassOf<TZoetra>("TZoetra")});
//   TComponent* c = CreateComponent("TZoetra", form);  // owned by form
//
// Class, page and resource names compare without regard to case, as the
// framework's do; they are kept as first given. Registering a class name
// again replaces its factory and puts it at the end of the page now named,
// so a Register that runs twice leaves the registry as it was. Registering
// a resource again replaces its bytes. The registry belongs to the UI
// thread, like the designer that reads it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/export.h"

namespace platform {

// Creates an instance owned by owner (nullptr: owned by the caller).
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

struct ComponentClass {
  std::string ClassName;
  TComponentFactory Create;
};

// The class entry for T, built through T's owner constructor.
template <class T>
ComponentClass ComponentClassOf(std::string className) {
  return {std::move(className),
          [](TComponent* owner) -> TComponent* { return new T(owner); }};
}

using ResourceBytes = std::vector<std::uint8_t>;

class ZOETRA_API TComponentRegistry {
 public:
  // Throws Exception for a class without a name or without a factory, and
  // for an empty page name; nothing is registered then.
  void RegisterComponents(const std::string& page,
                          std::vector<ComponentClass> classes);
  std::optional<ComponentClass> FindClass(const std::string& className) const;
  // A new instance of the class, owned by owner; nullptr for a class that
  // is not registered.
  TComponent* CreateComponent(const std::string& className,
                              TComponent* owner) const;
  // Pages in the order they were first registered; the class names of one
  // page in the order they were registered (empty for an unknown page).
  std::vector<std::string> Pages() const;
  std::vector<std::string> ClassesOn(const std::string& page) const;

  // Resources by kind ("BITMAP", "DESCRIPTION", ...) and name.
  void RegisterResource(const std::string& kind, const std::string& name,
                        ResourceBytes bytes);
  std::optional<ResourceBytes> FindResource(const std::string& kind,
                                            const std::string& name) const;
  // The BITMAP resource named after the class in capitals.
  std::optional<ResourceBytes> FindClassBitmap(
      const std::string& className) const;

 private:
  struct Page {
    std::string Name;
    std::vector<ComponentClass> Classes;
  };
  struct Resource {
    std::string Kind;
    std::string Name;
    ResourceBytes Bytes;
  };
  void Unregister(const std::string& className);

  std::vector<Page> pages_;
  std::vector<Resource> resources_;
};

// The registry the designer reads; the calls below work on it.
ZOETRA_API TComponentRegistry& ComponentRegistry();

ZOETRA_API void RegisterComponents(const std::string& page,
                                   std::vector<ComponentClass> classes);
ZOETRA_API std::optional<ComponentClass> FindClass(const std::string& className);
ZOETRA_API TComponent* CreateComponent(const std::string& className, TComponent* owner);
ZOETRA_API std::vector<std::string> Pages();
ZOETRA_API std::vector<std::string> ClassesOn(const std::string& page);
ZOETRA_API void RegisterResource(const std::string& kind, const std::string& name,
                                 ResourceBytes bytes);
ZOETRA_API std::optional<ResourceBytes> FindResource(const std::string& kind,
                                                     const std::string& name);
ZOETRA_API std::optional<ResourceBytes> FindClassBitmap(const std::string& className);

}  // namespace platform
