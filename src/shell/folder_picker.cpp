/*
 * Queues each `done` and shows one non-modal folder chooser for all of them. When it answers,
 * every queued callback gets the same result: the picked path on accept, nothing on cancel or when
 * no name comes back.
 */
#include "shell/folder_picker.h"

#include <optional>
#include <string>

#include "guard/panic.h"

namespace tavro::shell {

void FolderPicker::pick(GtkWindow* parent, std::string_view title, PickDone done) {
  waiting_.push_back(std::move(done));
  if (dialog_) return;  // the open dialog answers every waiting call
  std::string title_text(title);
  dialog_.reset(gtk_file_chooser_native_new(title_text.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                            nullptr, nullptr));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_.get()), FALSE);
  g_signal_connect(dialog_.get(), "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_.get()));
}

void FolderPicker::on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* self = static_cast<FolderPicker*>(data);
  std::optional<std::string> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (name) picked = name;
  }
  // The queue is taken before any callback runs, so a callback that calls pick again opens a new
  // dialog with a fresh queue. The clear makes the moved-from vector certainly empty.
  std::vector<PickDone> waiting = std::move(self->waiting_);
  self->waiting_.clear();
  self->dialog_.reset();  // the emission holds its own reference until it ends
  for (PickDone& done : waiting) {
    guard::run_guarded([&] { done(picked); });
  }
}

}  // namespace tavro::shell
