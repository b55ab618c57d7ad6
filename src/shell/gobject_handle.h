#pragma once
// Owning handles for GLib references that outlive one scope (members, and
// values moved into callbacks). Within one scope, g_autoptr and g_autofree do
// the same job. The handle drops its reference on the thread that destroys
// it, so a handle to a WebKit object is destroyed on the main thread only.
// Thread rules: those of the object held.

#include <glib-object.h>

#include <memory>

namespace tavro::shell {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

// Takes over one reference; it does not add one.
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

// Adds a reference of its own to `object`.
template <class T>
GObjectHandle<T> share_gobject(T* object) {
  return GObjectHandle<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace tavro::shell
