/*
 * Looks up pictures carried in the program by name and decodes them, so a missing or damaged one
 * costs only that picture.
 */
#include "app/pictures.h"

#include "app/carried_files.h"

namespace quenlo::app {

// An unknown name yields an empty span, which decodePicture reports as not carried.
std::span<const std::uint8_t> carriedFile(std::string_view name) {
    for (const CarriedFile& file : carriedFiles())
        if (file.name == name) return file.bytes;
    return {};
}

std::string doubleSizeName(std::string_view file) {
    // Without a dot, npos keeps the whole name as stem with no extension: "logo" -> "logo@2x".
    const std::size_t dot = file.rfind('.');
    const std::string_view stem = file.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    return std::string(stem) + "@2x" + std::string(extension);
}

ui::Image decodePicture(std::string_view name, std::span<const std::uint8_t> bytes, std::ostream& errors) {
    // Only an exact ".ico" ending picks the icon decoder; everything else is decoded as PNG.
    const bool icon = name.ends_with(".ico");
    ui::DecodedImage decoded = icon ? ui::decodeIco(bytes) : ui::decodePng(bytes);
    if (decoded.ok()) return std::move(decoded.image);
    errors << "quenlo: picture " << name
           << " left out: " << (bytes.empty() ? std::string("not carried in the program") : decoded.error)
           << '\n';
    return {};
}

}  // namespace quenlo::app
