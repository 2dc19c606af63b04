#include "app/pictures.h"

#include "app/carried_files.h"

namespace quenlo::app {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view carried) {
    return {reinterpret_cast<const std::uint8_t*>(carried.data()), carried.size()};
}

}  // namespace

std::span<const CarriedFile> carriedFiles() {
    static const CarriedFile kFiles[] = {
        {"csv_sheet.png", bytesOf(carried::csvSheet)},
        {"exit.png", bytesOf(carried::exit)},
        {"dedupe.png", bytesOf(carried::dedupe)},
        {"dice.png", bytesOf(carried::dice)},
        {"csv_to_card.png", bytesOf(carried::csvToCard)},
        {"eraser.png", bytesOf(carried::eraser)},
        {"wand.png", bytesOf(carried::wand)},
        {"floppy.png", bytesOf(carried::floppy)},
        {"icon.ico", bytesOf(carried::icon)},
        {"csv_sheet@2x.png", bytesOf(carried::csvSheet2x)},
        {"exit@2x.png", bytesOf(carried::exit2x)},
        {"dedupe@2x.png", bytesOf(carried::dedupe2x)},
        {"dice@2x.png", bytesOf(carried::dice2x)},
        {"csv_to_card@2x.png", bytesOf(carried::csvToCard2x)},
        {"eraser@2x.png", bytesOf(carried::eraser2x)},
        {"wand@2x.png", bytesOf(carried::wand2x)},
        {"floppy@2x.png", bytesOf(carried::floppy2x)},
    };
    return kFiles;
}

std::span<const std::uint8_t> carriedFile(std::string_view name) {
    for (const CarriedFile& file : carriedFiles())
        if (file.name == name) return file.bytes;
    return {};
}

std::string doubleSizeName(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    const std::string_view stem = file.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    return std::string(stem) + "@2x" + std::string(extension);
}

ui::Image decodePicture(std::string_view name, std::span<const std::uint8_t> bytes, std::ostream& errors) {
    const bool icon = name.ends_with(".ico");
    ui::DecodedImage decoded = icon ? ui::decodeIco(bytes) : ui::decodePng(bytes);
    if (decoded.ok()) return std::move(decoded.image);
    errors << "quenlo: picture " << name
           << " left out: " << (bytes.empty() ? std::string("not carried in the program") : decoded.error)
           << '\n';
    return {};
}

}  // namespace quenlo::app
