/*
 * Turns a read source into a folder of instrument files. run fits each instrument, asking factsOf
 * about every sample a region names; answers are cached in wavs and decoded, and decodedOfPath
 * maps a written sample's stored path back to its index. It then writes the used decoded samples
 * and the instruments into a staging folder, gives the instruments their final names and commits
 * the staging folder as destination. Any failure returns through failure, which keeps the report's
 * warnings but clears what was written.
 */
#include "import/convert/ConvertSource.h"


#include "import/convert/DecodedSampleFile.h"
#include "import/convert/InstrumentFitting.h"
#include "import/convert/OutputNames.h"
#include "import/convert/SafeName.h"
#include "import/convert/StagingFolder.h"
#include "import/convert/WavSampleFacts.h"
#include "tools/instrument-writer/WavFile.h"
#include "tools/instrument-writer/InstrumentWriter.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

namespace kovwin::importer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSamplesFolder = "Samples";
// The name of a source that gives none, for its folder and as the author.
constexpr const char* kFallbackFolderName = "Imported";
constexpr const char* kInstrumentExtension = ".tak";
// The plug-in's library lists every instrument file below its folder, hidden
// folders too: instruments take their own name only once all are written.
constexpr const char* kUnfinishedSuffix = ".part";
// Shares of the progress: reading the source, then writing the samples,
// then the instruments.
constexpr double kReadShare = 0.05;
constexpr double kSampleShare = 0.9;

// The path made absolute and free of "." and ".." steps and links where
// they exist, for telling whether one path lies inside another.
fs::path comparable(const fs::path& path)
{
    std::error_code error;
    fs::path out = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::absolute(path, error).lexically_normal() : out;
}

// Example: /lib/Set/a.wav against /lib/Set gives "a.wav" and is inside, while /lib/Other gives
// "../Other" and is not. The folder itself gives "." and counts as inside; paths with no relative
// path between them give "" and do not.
bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = comparable(path).lexically_relative(comparable(folder));
    return !relative.empty() && *relative.begin() != "..";
}

// Holds one import's state; options is kept by reference and must outlive run.
class Importer {
public:
    Importer(const std::string& sourcePathIn, const ImportOptions& optionsIn)
        : sourcePath(sourcePathIn)
        , options(optionsIn)
    {
    }

    ImportResult run(ImportSource read);

private:
    bool abandoned() const { return options.abandon != nullptr && options.abandon->load(); }
    void progress(double fraction) const
    {
        if (options.progress)
            options.progress(std::clamp(fraction, 0.0, 1.0));
    }
    // Returns a copy of result with ok false and the folder, instruments and byte count cleared;
    // report warnings collected so far stay.
    ImportResult failure(const std::string& why)
    {
        result.ok = false;
        result.reason = why;
        result.folder.clear();
        result.instruments.clear();
        result.bytesWritten = 0;
        return result;
    }
    const SampleFacts* factsOf(const SampleSource& sample);
    const SampleFacts* wavFacts(const std::string& path);
    const SampleFacts* decodedFacts(int index);
    bool writeSamples(const fs::path& staging);
    bool writeInstruments(const fs::path& staging);
    bool finishInstruments(const fs::path& staging);

    const std::string sourcePath;
    const ImportOptions& options;
    ImportResult result;
    ImportSource source;
    fs::path outFolder;
    fs::path destination;
    std::map<std::string, std::optional<SampleFacts>> wavs;
    std::map<int, std::optional<SampleFacts>> decoded;
    std::map<std::string, int> decodedOfPath;
    std::string failedSampleInside;
    std::vector<FittedInstrument> fitted;
};

const SampleFacts* Importer::wavFacts(const std::string& path)
{
    // A nullopt entry stays in the cache when reading fails, so a sample many regions name is read
    // and warned about once.
    auto [at, added] = wavs.emplace(path, std::nullopt);
    if (!added)
        return at->second ? &*at->second : nullptr;
    std::optional<SampleFacts> facts = readWavFacts(path);
    if (!facts) {
        result.report.warnings.push_back("sample " + path + " cannot be read: its regions are left out");
        return nullptr;
    }
    const fs::path wav = fs::u8path(path);
    if (isInside(wav, destination)) {
        // Replacing the folder would delete the sample its instruments play.
        failedSampleInside = path;
        return nullptr;
    }
    // Instruments sit one folder below outFolder, so a sample inside it is stored relative to
    // them: /lib/Drums/k.wav with outFolder /lib becomes "../Drums/k.wav". Any other sample keeps
    // its absolute path.
    facts->storedPath = isInside(wav, outFolder)
        ? "../" + comparable(wav).lexically_relative(comparable(outFolder)).generic_u8string()
        : comparable(wav).u8string();
    at->second = std::move(facts);
    return &*at->second;
}

const SampleFacts* Importer::decodedFacts(int index)
{
    auto [at, added] = decoded.emplace(index, std::nullopt);
    if (!added)
        return at->second ? &*at->second : nullptr;
    if (index < 0 || static_cast<std::size_t>(index) >= source.samples.size()) {
        result.report.warnings.push_back("a region names a sample the source does not have: left out");
        return nullptr;
    }
    const DecodedSample& sample = source.samples[static_cast<std::size_t>(index)];
    const std::string why = whyNotWritable(sample);
    if (!why.empty()) {
        result.report.warnings.push_back("sample \"" + boundedText(sample.name, kMaxNameBytes) + "\" " + why + ": its regions are left out");
        return nullptr;
    }
    SampleFacts facts;
    // Each decoded sample is stored under Samples in the import's own folder; decodedOfPath lets
    // writeSamples find which indices the written zones actually play.
    facts.storedPath = std::string(kSamplesFolder) + "/" + sampleFileName(sample, static_cast<std::size_t>(index));
    facts.frames = sample.frames;
    // The loop is kept only when it lies inside the sample, the same test writeDecodedSample
    // applies.
    facts.hasLoop = sample.hasLoop && sample.loopStart >= 0 && sample.loopStart < sample.loopEnd && sample.loopEnd <= sample.frames;
    facts.loopStart = sample.loopStart;
    facts.loopEnd = sample.loopEnd;
    facts.wide = sample.bitsPerSample > 16;
    decodedOfPath[facts.storedPath] = index;
    at->second = std::move(facts);
    return &*at->second;
}

const SampleFacts* Importer::factsOf(const SampleSource& sample)
{
    return sample.isDecoded() ? decodedFacts(sample.decoded) : wavFacts(sample.wavPath);
}

bool Importer::writeSamples(const fs::path& staging)
{
    // Only the samples some written zone plays, each once.
    std::map<int, std::string> used;
    // Keyed by index, so each sample is written once and in index order, however many zones share
    // it. WAV samples that stay in place have no entry in decodedOfPath.
    for (const FittedInstrument& f : fitted)
        for (const auto& group : f.spec.groups)
            for (const auto& zone : group.zones) {
                const auto it = decodedOfPath.find(zone.samplePath);
                if (it != decodedOfPath.end())
                    used.emplace(it->second, zone.samplePath);
            }
    // With no decoded samples in use, no Samples folder is made.
    if (used.empty())
        return true;
    std::error_code error;
    fs::create_directory(staging / kSamplesFolder, error);
    if (error) {
        result.reason = "cannot make a folder for the samples in " + outFolder.u8string();
        return false;
    }
    // Non-zero here, since whyNotWritable refused every sample without frames.
    std::int64_t totalFrames = 0;
    for (const auto& entry : used)
        totalFrames += source.samples[static_cast<std::size_t>(entry.first)].frames;
    std::int64_t framesDone = 0;
    for (const auto& [index, storedPath] : used) {
        const DecodedSample& sample = source.samples[static_cast<std::size_t>(index)];
        const SampleWriteOutcome outcome = writeDecodedSample((staging / fs::u8path(storedPath)).u8string(), sample, options.abandon,
            [&](std::int64_t frames) {
                framesDone += frames;
                // Example: halfway through all frames, progress is 0.05 + 0.9 * 0.5 = 0.5.
                progress(kReadShare + kSampleShare * static_cast<double>(framesDone) / static_cast<double>(totalFrames));
            });
        // outcome.abandoned covers a stop within the sample, and the flag check covers one that
        // came just after it.
        if (outcome.abandoned || abandoned()) {
            result.reason = "the import was abandoned";
            return false;
        }
        if (!outcome.ok) {
            result.reason = "cannot write the sample \"" + boundedText(sample.name, kMaxNameBytes) + "\" into " + outFolder.u8string();
            return false;
        }
        result.bytesWritten += outcome.bytes;
    }
    return true;
}

bool Importer::writeInstruments(const fs::path& staging)
{
    DistinctNames names;
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        if (abandoned()) {
            result.reason = "the import was abandoned";
            return false;
        }
        // fitted[i] was made from source.instruments[i], so the two stay paired by index.
        const ImportedInstrument& instrument = source.instruments[i];
        const writer::InstrumentSpec& spec = fitted[i].spec;
        // The last 5% of progress is shared evenly among the instruments.
        progress(kReadShare + kSampleShare + (1.0 - kReadShare - kSampleShare) * static_cast<double>(i) / static_cast<double>(fitted.size()));
        std::size_t zones = 0;
        for (const auto& group : spec.groups)
            zones += group.zones.size();
        if (zones == 0) {
            result.report.warnings.push_back(boundedText(instrument.name, kMaxNameBytes) + ": nothing to play: not written");
            continue;
        }
        const std::string fileName = names.take(instrumentFileStem(instrument, source.name), kInstrumentExtension);
        const std::vector<std::uint8_t> bytes = writer::encodeInstrument(spec).bytes;
        // Written under the .part name so the library shows no instrument until finishInstruments
        // renames all of them.
        if (!writer::writeFile((staging / fs::u8path(fileName + kUnfinishedSuffix)).u8string(), bytes)) {
            result.reason = "cannot write the instrument \"" + fileName + "\" into " + outFolder.u8string();
            return false;
        }
        result.bytesWritten += bytes.size();
        // The path recorded is the final one in destination; finishInstruments uses only its file
        // name.
        result.instruments.push_back((destination / fs::u8path(fileName)).u8string());
    }
    return true;
}

bool Importer::finishInstruments(const fs::path& staging)
{
    for (const auto& path : result.instruments) {
        const fs::path name = fs::u8path(path).filename();
        std::error_code error;
        fs::rename(staging / fs::u8path(name.u8string() + kUnfinishedSuffix), staging / name, error);
        if (error) {
            result.reason = "cannot name the instrument \"" + name.u8string() + "\" in " + outFolder.u8string();
            return false;
        }
    }
    return true;
}

ImportResult Importer::run(ImportSource read)
{
    // Only the file name appears in messages.
    const std::string shownSource = fs::u8path(sourcePath).filename().u8string();
    if (options.outFolder.empty())
        return failure("no folder to import into");
    source = std::move(read);
    result.report = std::move(source.report);
    if (abandoned())
        return failure("the import was abandoned");
    progress(kReadShare);

    // A source without a name is named after its file's stem, e.g. "Piano" for "Piano.sfz".
    const std::string sourceName = source.name.empty() ? fs::u8path(sourcePath).stem().u8string() : source.name;
    outFolder = fs::u8path(options.outFolder);
    destination = outFolder / fs::u8path(safeFileName(sourceName, kFallbackFolderName));
    // Refused because committing replaces destination, which would delete the source itself.
    if (isInside(fs::u8path(sourcePath), destination))
        return failure("cannot import " + shownSource + ": it lies inside " + destination.u8string() + ", which the import replaces");

    // The plug-in lists no instrument file without an author.
    const std::string named = boundedText(sourceName, kMaxNameBytes);
    const std::string author = named.empty() ? kFallbackFolderName : named;
    const std::string info = "Imported from " + shownSource;
    for (const ImportedInstrument& instrument : source.instruments) {
        // The callback may set failedSampleInside, so it is checked after each instrument.
        fitted.push_back(fitInstrument(instrument, author, info, [this](const SampleSource& s) { return factsOf(s); }));
        if (!failedSampleInside.empty())
            return failure("cannot import " + shownSource + ": its sample " + failedSampleInside + " lies inside " + destination.u8string() + ", which the import replaces");
        const auto& remarks = fitted.back().remarks;
        result.report.warnings.insert(result.report.warnings.end(), remarks.begin(), remarks.end());
    }

    std::error_code error;
    // An error here is ignored; StagingFolder's validity below is the check that counts.
    fs::create_directories(outFolder, error);
    StagingFolder staging(outFolder);
    if (!staging.valid())
        return failure("cannot write into " + outFolder.u8string());
    // These set result.reason themselves, and failure keeps it while clearing the rest.
    if (!writeSamples(staging.folder()) || !writeInstruments(staging.folder()))
        return failure(result.reason);
    if (result.instruments.empty())
        return failure("cannot import " + shownSource + ": it holds nothing that plays");
    // This is the last check before anything becomes visible, since the renames and the commit
    // follow.
    if (abandoned())
        return failure("the import was abandoned");
    if (!finishInstruments(staging.folder()))
        return failure(result.reason);
    // Until this commit, destination is left as it was.
    if (!staging.commit(destination))
        return failure("cannot put the import in place at " + destination.u8string());
    result.ok = true;
    result.folder = destination.u8string();
    progress(1.0);
    return result;
}

} // namespace

ImportResult convertSource(ImportSource source, const std::string& sourcePath, const ImportOptions& options)
{
    return Importer(sourcePath, options).run(std::move(source));
}

} // namespace kovwin::importer
