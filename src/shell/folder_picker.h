#pragma once
// FolderPicker: the system folder dialog (GtkFileChooserNative, select
// folder), shown and never run: gtk_native_dialog_run would spin a nested
// loop that holds quit back and, being modal, drops the close of the main
// window. At most one dialog is open; calls made while it is open wait for
// its answer, and closing it by its window counts as cancelling.
// Thread rules: main thread only. The `done` callbacks run there too.

#include <gtk/gtk.h>

#include <string_view>
#include <vector>

#include "shell/gobject_handle.h"
#include "shell/shell.h"

namespace tavro::shell {

class FolderPicker {
 public:
  FolderPicker() = default;
  FolderPicker(const FolderPicker&) = delete;
  FolderPicker& operator=(const FolderPicker&) = delete;

  // `parent` may be null. The picker must outlive an open dialog (the
  // shell's lives until the process ends).
  void pick(GtkWindow* parent, std::string_view title, PickDone done);

 private:
  static void on_response(GtkNativeDialog* dialog, int response, gpointer data);

  GObjectHandle<GtkFileChooserNative> dialog_;  // the open dialog, if any
  std::vector<PickDone> waiting_;               // answered when it responds
};

}  // namespace tavro::shell
