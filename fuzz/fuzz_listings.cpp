// Folder listings of the child device: reading fails only with a type error,
// what an entry writes reads back to the same written form, the three display
// orders keep every entry and put folders first, and any size has a text.

#include "fuzz_support.h"

#include "remote_files.h"

#include <map>

using namespace hvt;

namespace {

void sorted(const std::vector<FsEntry> &entries, FsSort sort)
{
    const std::vector<FsEntry> out = sortEntries(entries, sort);
    HVT_FUZZ_CHECK(out.size() == entries.size());
    std::map<QString, int> names;
    for (const FsEntry &e : entries)
        ++names[e.name() + QLatin1Char('/') + e.path()];
    for (const FsEntry &e : out)
        --names[e.name() + QLatin1Char('/') + e.path()];
    for (const auto &[name, count] : names)
        HVT_FUZZ_CHECK(count == 0);
    for (size_t i = 1; i < out.size(); ++i)
        HVT_FUZZ_CHECK(out[i - 1].isDir() || !out[i].isDir());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = fuzz::document(data, size);
    if (!doc)
        return 0;
    FsListing listing;
    if (!fuzz::readsOrRefuses([&] { listing = FsListing::fromJson(*doc); }))
        return 0;
    for (const FsEntry &e : listing.entries()) {
        FsEntry again;
        HVT_FUZZ_CHECK(fuzz::readsOrRefuses([&] { again = FsEntry::fromJson(e.toJson()); }));
        // A folder's size is not written, so the written forms are compared.
        HVT_FUZZ_CHECK(json::dump(again.toJson()) == json::dump(e.toJson()));
        HVT_FUZZ_CHECK(!formatBytes(e.size()).isEmpty());
    }
    for (FsSort sort : { FsSort::Name, FsSort::Newest, FsSort::Largest })
        sorted(listing.entries(), sort);
    if (doc->is_object())
        fuzz::readsOrRefuses([&] { (void)FsEntry::fromJson(*doc); });
    return 0;
}
