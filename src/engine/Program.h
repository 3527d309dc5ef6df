// One running program: the forms runtime, the file table, the engine module
// and the default instance of every window.  Each test starts a fresh one.
#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/files/Files.h"
#include "platform/forms/Form.h"
#include "platform/forms/Runtime.h"

namespace sound {
class Backend;
}

class DXMoudule;
class StepClock;
namespace timers {
class Clock;
}

class Program {
 public:
  // The backend is the sound device (PortAudio for the program, null for tests);
  // the host answers the modal dialogs.
  Program(std::shared_ptr<sound::Backend> backend, forms::DialogHost* host);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  forms::Runtime rt;
  files::FileTable files;

  DXMoudule& engine() { return *engine_; }
  sound::Backend& backend() { return *backend_; }
  // The step sequencer's clock: the sound device's own.
  timers::Clock& stepClock();
  std::shared_ptr<sound::Backend> backendPtr() { return backend_; }

  // The window's default instance, created (not loaded) on first use.
  template <class F>
  F& form() {
    auto it = forms_.find(typeid(F));
    if (it == forms_.end()) {
      auto f = std::make_unique<F>(*this);
      F& ref = *f;
      forms_.emplace(typeid(F), std::move(f));
      order_.push_back(typeid(F));
      return ref;
    }
    return static_cast<F&>(*it->second);
  }
  // Whether the window's object exists yet (asking creates nothing).
  template <class F>
  bool exists() const {
    return forms_.count(typeid(F)) != 0;
  }
  // Whether the window is loaded (asking creates nothing).
  template <class F>
  bool loaded() const {
    auto it = forms_.find(typeid(F));
    return it != forms_.end() && it->second->isLoaded();
  }

 private:
  std::shared_ptr<sound::Backend> backend_;
  std::unique_ptr<DXMoudule> engine_;
  std::unique_ptr<StepClock> stepClock_;
  std::unordered_map<std::type_index, std::unique_ptr<forms::Form>> forms_;
  std::vector<std::type_index> order_;
};
