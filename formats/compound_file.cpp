/*
 * Opens an OLE2 compound container held in memory through libgsf and reads the streams at its root
 * by name. open wraps the caller's bytes in a memory input that does not own them (hence they must
 * outlive the container), parses the directory, and keeps both objects in Handles. holds and read
 * both go through childIndex, a linear scan of the root's children. read finds the stream, checks
 * its size against the limit before allocating anything, and gives the child stream back on every
 * path once it was obtained.
 */
#include "formats/compound_file.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include "platform/ascii.h"

namespace quenlo {

// Owns one reference to each libgsf object; the destructor drops the container before the input it
// was parsed from, and skips either one left null by a failed open.
struct CompoundFile::Handles {
    GsfInput* source = nullptr;
    GsfInfile* root = nullptr;

    ~Handles() {
        if (root) g_object_unref(root);
        if (source) g_object_unref(source);
    }
};

CompoundFile::CompoundFile(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile::~CompoundFile() = default;

std::optional<CompoundFile> CompoundFile::open(std::string_view bytes) {
    // A function-local static runs this once per process, before the first container is parsed, so
    // library setup and the silencing handlers are never repeated.
    static const bool initialised = [] {
        gsf_init();
        // A damaged container makes libgsf log warnings and failed assertions on standard error; the
        // reader reports the file as damaged in its own words instead.
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        return true;
    }();
    (void)initialised;
    // Held by unique_ptr from the start, so each early return below releases whatever was already
    // created.
    auto handles = std::make_unique<Handles>();
    handles->source = gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                           static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (!handles->source) return std::nullopt;
    GError* error = nullptr;
    // A failure shows as a null root; the error text is freed and dropped, since the caller only
    // learns that the bytes are no compound file.
    handles->root = gsf_infile_msole_new(handles->source, &error);
    if (error) g_error_free(error);
    if (!handles->root) return std::nullopt;
    return CompoundFile(std::move(handles));
}

// Returns the first child whose name matches without regard to ASCII case, or -1 when none does or
// the root has no children.
int CompoundFile::childIndex(std::string_view name) const {
    const int count = gsf_infile_num_children(handles_->root);
    for (int i = 0; i < count; ++i) {
        const char* child = gsf_infile_name_by_index(handles_->root, i);
        if (child && ascii::equalsNoCase(child, name)) return i;
    }
    return -1;
}

bool CompoundFile::holds(std::string_view name) const {
    return childIndex(name) >= 0;
}

CompoundFile::Status CompoundFile::read(std::string_view name, std::size_t limit, std::string& into) const {
    const int index = childIndex(name);
    if (index < 0) return Status::Missing;
    GsfInput* stream = gsf_infile_child_by_index(handles_->root, index);
    if (!stream) return Status::Damaged;
    Status status = Status::Read;
    const gsf_off_t size = gsf_input_size(stream);
    // The limit is checked before the string grows, so an oversized stream never costs memory:
    // with a limit of 1024 and a size of 2048, the result is TooLarge and `into` is left as it
    // was.
    if (size < 0) {
        status = Status::Damaged;
    } else if (static_cast<std::size_t>(size) > limit) {
        status = Status::TooLarge;
    } else {
        // A stream of size 0 skips the read and leaves `into` empty with the status Read.
        into.resize(static_cast<std::size_t>(size));
        if (size > 0 && !gsf_input_read(stream, into.size(), reinterpret_cast<guint8*>(into.data())))
            status = Status::Damaged;
    }
    // The child came back as a new reference, released here whatever the status.
    g_object_unref(stream);
    return status;
}

}  // namespace quenlo
