/*
 * Writes asset, sound, picture and shader files into a throwaway folder, loads them through a
 * resource store, and checks which objects come back and what gets logged. The fixture points its
 * store at that folder and makes it the current one, so calls on the store and static calls that
 * take no store read the same files. The store remembers results by name, including names it did
 * not find, so a test that rewrites a file sees the new content only after a Clear or a Release.
 * Refused files show up as a null pointer plus a captured log line, not as an exception. The last
 * two tests build their own stores without the fixture, because they check the default root and
 * the current-store pointer themselves.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <utility>
#include <unistd.h>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/image_file.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"

namespace {

// Smallest asset that can refer to another of its own type, which is what the chain and cycle
// tests need. The quoted type name is the one a JSON file must give in "type" to load as this
// class.
class TestGround : public platform::Asset {
  PLATFORM_TYPE(TestGround, platform::Asset, "QuorvaneGames.TestGround", 0)

 public:
  float grip = 1.0f;  // 0..2
  // Stored in JSON as the name of another asset and resolved while this one loads. It stays null
  // when the name is missing, of the wrong type, null in the file, or too deep in a chain.
  TestGround* fallback = nullptr;
};

// Mixes a flag, an integer, a string, a list and an asset reference, so one file can exercise
// different field readers. The initial values matter: tests compare against them to prove that a
// field was left alone.
class TestSettings : public platform::Asset {
  PLATFORM_TYPE(TestSettings, platform::Asset, "QuorvaneGames.TestSettings", 0)

 public:
  bool verboseLog = false;
  int fixedRate = 50;  // steps per second
  std::string layer = "VEXA_Vehicle";
  std::vector<float> curve{0.0f, 1.0f};
  const TestGround* ground = nullptr;
};

}  // namespace

// The names listed here are the JSON keys, and ToJsonText writes them in this order: grip, then
// fallback. A member left out of its list would be neither read from a file nor written back.
PLATFORM_FIELDS_DERIVED(TestGround, platform::Asset, grip, fallback)
PLATFORM_FIELDS_DERIVED(TestSettings, platform::Asset, verboseLog, fixedRate, layer, curve, ground)

namespace {

namespace fs = std::filesystem;

// A store over a fresh temporary folder, current for the test's lifetime.
class ResourcesTest : public ::testing::Test {
 protected:
  ResourcesTest() {
    // The process id keeps folders of test processes running at the same time apart, and the
    // counter does so for fixtures within one process. The first fixture of process 812 gets a
    // folder ending in "812_0", the next "812_1".
    static std::atomic<int> counter{0};
    root_ = fs::temp_directory_path() /
            ("vexa_resources_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(root_);
    store_.SetRoot(root_);
    platform::ResourceStore::SetCurrent(&store_);
  }
  ~ResourcesTest() override {
    // Runs in the destructor body, so the store stops being current while the member is still
    // alive; members are destroyed only after the body ends.
    platform::ResourceStore::SetCurrent(nullptr);
    // The error_code overload keeps a failed cleanup from throwing out of a destructor, which
    // would end the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Takes a resource name without extension, as Load does, and replaces any earlier file of that
  // name. It always writes below root_, even after a test has moved the store's own root to a
  // subfolder.
  void Write(const std::string& name, const std::string& text) {
    // A name may hold folders: "Sub/Ground" needs "Sub" to exist, since opening an output stream
    // does not create directories.
    fs::create_directories((root_ / (name + ".json")).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // Load right after it sees the full text. Binary mode keeps the bytes as given.
    std::ofstream(root_ / (name + ".json"), std::ios::binary) << text;
  }

  fs::path root_;
  platform::ResourceStore store_;
};

TEST_F(ResourcesTest, LoadsNamedFieldsAndKeepsDefaultsForTheRest) {
  // The key "other" matches no listed field and must not stop the load. Only verboseLog is set, so
  // the remaining fields have to show their initial values.
  Write("VEXA_Settings", R"({"type": "QuorvaneGames.TestSettings", "fields": {"verboseLog": true, "other": 1}})");
  TestSettings* settings = platform::Resources::Load<TestSettings>("VEXA_Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->name(), "VEXA_Settings");
  EXPECT_TRUE(settings->verboseLog);
  EXPECT_EQ(settings->fixedRate, 50);
  EXPECT_EQ(settings->layer, "VEXA_Vehicle");
  EXPECT_EQ(settings->curve, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(ResourcesTest, EveryLoadReturnsTheSameObjectAndMissingIsCachedToo) {
  Write("Sub/Ground", R"({"type": "QuorvaneGames.TestGround", "fields": {"grip": 0.5}})");
  TestGround* first = store_.Load<TestGround>("Sub/Ground");
  ASSERT_NE(first, nullptr);
  // Only the cache can explain the result below: the file now says 2, yet the same object comes
  // back with grip still 0.5.
  Write("Sub/Ground", R"({"type": "QuorvaneGames.TestGround", "fields": {"grip": 2}})");
  EXPECT_EQ(store_.Load<TestGround>("Sub/Ground"), first);
  EXPECT_EQ(first->grip, 0.5f);

  {
    platform_test::LogCapture log;
    EXPECT_EQ(store_.Load<TestGround>("Late"), nullptr);
    EXPECT_TRUE(log.lines().empty());  // a missing asset is no error
  }
  Write("Late", R"({"type": "QuorvaneGames.TestGround"})");
  EXPECT_EQ(store_.Load<TestGround>("Late"), nullptr);  // not read again
  store_.Clear();
  EXPECT_EQ(store_.assetCount(), 0u);
  TestGround* late = store_.Load<TestGround>("Late");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->grip, 1.0f);
}

// Whatever is wrong with the file, the asset reads as missing and loading goes on.
TEST_F(ResourcesTest, BadFilesCountAsMissing) {
  using platform::LogKind;
  struct Case {
    const char* name;
    const char* text;
    LogKind kind;
    const char* reported;
  };
  // OtherType is well formed but asked for as the wrong type, so it is a warning; the rest cannot
  // be read as an asset at all and are errors.
  const Case cases[] = {
      {"OtherType", R"({"type": "QuorvaneGames.TestGround", "fields": {}})", LogKind::Warning,
       "'OtherType' is a 'QuorvaneGames.TestGround', not a QuorvaneGames.TestSettings"},
      {"Corrupt", R"({"type": "QuorvaneGames.TestSettings", "fields": {)", LogKind::Error, "not valid JSON"},
      {"Garbage", "\x01\x02 not json", LogKind::Error, "not valid JSON"},
      {"NoType", R"({"fields": {"verboseLog": true}})", LogKind::Error, "naming its \"type\""},
      {"TypeNotText", R"({"type": 7})", LogKind::Error, "naming its \"type\""},
      {"NotAnObject", R"(["QuorvaneGames.TestSettings"])", LogKind::Error, "naming its \"type\""},
      {"Empty", "", LogKind::Error, "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.text);
    // A fresh capture for each case, so the count of one below covers both loads of this file and
    // nothing from earlier cases.
    platform_test::LogCapture log;
    EXPECT_EQ(store_.Load<TestSettings>(c.name), nullptr);
    EXPECT_EQ(store_.Load<TestSettings>(c.name), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);  // reported once, not on every load
    EXPECT_EQ(log.lines()[0].kind, c.kind);
    EXPECT_TRUE(log.Contains(c.kind, std::string("'") + c.name + "'"));
    EXPECT_TRUE(log.Contains(c.kind, c.reported)) << log.lines()[0].text;
  }
  // Neither the malformed files nor the one of another type may leave an object behind in the
  // store.
  EXPECT_EQ(store_.assetCount(), 0u);
  // The same name still loads as the type the file names.
  EXPECT_NE(store_.Load<TestGround>("OtherType"), nullptr);
}

TEST_F(ResourcesTest, UnreadableFieldsKeepDefaultsAndTheAssetStillLoads) {
  // One bad field must not affect its neighbours: "fast" is no integer, so fixedRate keeps 50,
  // while layer is still read as "Road".
  Write("Bad", R"({"type": "QuorvaneGames.TestSettings", "fields": {"fixedRate": "fast", "layer": "Road"}})");
  platform_test::LogCapture log;
  TestSettings* settings = store_.Load<TestSettings>("Bad");
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(log.Count(platform::LogKind::Warning, "fixedRate: expected an integer, found string"), 1u);
  // The warning carries the asset it concerns as its context, so a log reader can get from the
  // line to the object.
  EXPECT_EQ(log.lines()[0].context.get(), settings);
  EXPECT_EQ(settings->fixedRate, 50);
  EXPECT_EQ(settings->layer, "Road");
  // Here "fields" itself has the wrong shape, a list instead of an object, and the asset still
  // loads.
  Write("BadFields", R"({"type": "QuorvaneGames.TestSettings", "fields": [1]})");
  ASSERT_NE(store_.Load<TestSettings>("BadFields"), nullptr);
}

// Neither a name nor a link reaches outside the root; a link that resolves
// inside it is followed.
TEST_F(ResourcesTest, NamesNeverLeaveTheRoot) {
  // Every name below would reach an existing file if it were taken as a path
  // (or the link it names were followed).
  Write("Outside", R"({"type": "QuorvaneGames.TestGround"})");
  Write("other/Elsewhere", R"({"type": "QuorvaneGames.TestGround"})");
  Write("res/Inside", R"({"type": "QuorvaneGames.TestGround"})");
  fs::create_symlink(root_ / "Outside.json", root_ / "res" / "Link.json");
  // The link is a folder in the middle of a path: sub/Elsewhere contains no suspicious part, and
  // its last component is an ordinary file, so checking the name or the final file alone would not
  // catch it.
  fs::create_directory_symlink(root_ / "other", root_ / "res" / "sub");
  // A relative link target is resolved from the link's own folder, so this one points at
  // res/Inside.json and stays inside the root.
  fs::create_symlink("Inside.json", root_ / "res" / "Alias.json");
  store_.SetRoot(root_ / "res");
  const std::string invalid = "is not a valid resource name";
  const std::string outside = "is a link to a file outside the resources folder";
  // The absolute path is refused although it names a file inside the root. Joining a path with an
  // absolute one discards the left side, so such a name would otherwise ignore the root
  // altogether.
  const std::pair<std::string, std::string> rows[] = {
      {"../Outside", invalid}, {"sub/../Inside", invalid}, {"./Inside", invalid},
      {(root_ / "res" / "Inside").string(), invalid}, {"..\\Outside", invalid},
      {"Link", outside}, {"sub/Elsewhere", outside},
  };
  for (const auto& [name, reason] : rows) {
    SCOPED_TRACE(name);
    platform_test::LogCapture log;
    EXPECT_EQ(store_.Load<TestGround>(name), nullptr);
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, reason));
  }
  EXPECT_NE(store_.Load<TestGround>("Inside"), nullptr);
  EXPECT_NE(store_.Load<TestGround>("Alias"), nullptr);
}

// Every kind of file read from the resources folder (asset, sounds, texture,
// compute program) goes through the one checked open: behind a link that
// leads outside the folder it is refused with a line saying so, behind a
// link that stays inside it loads.
TEST_F(ResourcesTest, EveryKindOfFileRefusesALinkOutOfTheFolder) {
  const fs::path outside = root_ / "outside";
  const fs::path res = root_ / "res";
  const fs::path corpus = VEXA_FUZZ_CORPUS_DIR "/audio_clip";
  fs::create_directories(outside);
  fs::create_directories(res / "Shaders");
  fs::create_directories(res / "real");
  std::ofstream(outside / "Ground.json") << R"({"type": "QuorvaneGames.TestGround"})";
  fs::copy_file(corpus / "mono16.wav", outside / "Beep.wav");
  fs::copy_file(corpus / "sine_stereo.ogg", outside / "Tone.ogg");
  // 4 by 4 pixels at 4 bytes each, 64 bytes in all.
  const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
  ASSERT_TRUE(platform::WritePng(outside / "Picture.png", pixels, 4, 4));
  fs::copy_file(fs::path(VEXA_DEFAULT_RESOURCES_DIR) / "Shaders" / "VEXA_TireDeformation.compute",
                outside / "Program.compute");
  // The inside copies have the same content as the outside files, so when a row first fails and
  // then loads, the place the link leads to is the only difference.
  for (const auto& entry : fs::directory_iterator(outside)) fs::copy_file(entry.path(), res / "real" / entry.path().filename());
  store_.SetRoot(res);

  // The link's name and its target can differ: the shader is looked up under Shaders with its full
  // name, while the file behind the link is Program.compute.
  const struct {
    const char* file;    // below the store's root
    const char* target;  // the file it links to, outside and inside
    std::function<bool()> loads;
  } rows[] = {
      {"Ground.json", "Ground.json", [&] { return store_.Load<TestGround>("Ground") != nullptr; }},
      {"Beep.wav", "Beep.wav", [&] { return store_.Load<platform::AudioClip>("Beep") != nullptr; }},
      {"Tone.ogg", "Tone.ogg", [&] { return store_.Load<platform::AudioClip>("Tone") != nullptr; }},
      {"Picture.png", "Picture.png", [] { return platform::Texture2D::LoadResource("Picture") != nullptr; }},
      {"Shaders/VEXA_TireDeformation.compute", "Program.compute",
       [] { return platform::ComputeShader::Load("VEXA_TireDeformation") != nullptr; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    const fs::path link = res / row.file;
    fs::create_symlink(outside / row.target, link);
    {
      platform_test::LogCapture log;
      EXPECT_FALSE(row.loads());
      EXPECT_TRUE(log.Contains("outside")) << (log.lines().empty() ? "nothing logged" : log.lines()[0].text);
    }
    // The refused load may be remembered as missing, so without this the second load could fail
    // even though the link is now good.
    store_.Clear();
    // Removes the link itself, not the file it points to, and frees the name for the new link.
    fs::remove(link);
    fs::create_symlink(res / "real" / row.target, link);
    EXPECT_TRUE(row.loads());
    store_.Clear();
    fs::remove(link);
  }
}

// A sound file that is refused leaves the clip missing, logged with the
// file's name: no builder's sound stands in for it.
TEST_F(ResourcesTest, ARefusedSoundFileLeavesTheClipSilent) {
  // Registered under the same name as the file copied below, so a store that fell back to builders
  // after a bad file would return this clip, 480 samples or 10 ms at 48 kHz, instead of null.
  store_.RegisterBuilder<platform::AudioClip>("Stutter", [](platform::AudioClip& clip) {
    clip.frequency = 48000;
    clip.channels = 1;
    clip.samples.assign(480, 0.5f);
  });
  fs::copy_file(fs::path(VEXA_FUZZ_CORPUS_DIR) / "audio_clip" / "cut_comment_header.ogg", root_ / "Stutter.ogg");
  platform_test::LogCapture log;
  EXPECT_EQ(store_.Load<platform::AudioClip>("Stutter"), nullptr);
  EXPECT_EQ(store_.Load<platform::AudioClip>("Stutter"), nullptr);
  // One line for two loads: the refusal is remembered and not reported again.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "Stutter.ogg"));
}

// A chain of assets each naming the next is followed to a bounded depth
// instead of running out of stack; the rest of the chain still loads when
// asked for directly.
TEST_F(ResourcesTest, ADeepChainIsRefusedAtTheBound) {
  constexpr int kChain = 7000;
  // The raw string stops right after the letter c, and the next index completes the name, so c0
  // refers to c1 and so on. The last file, c6999, names c7000, which is never written.
  for (int i = 0; i < kChain; ++i)
    Write("c" + std::to_string(i), R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": "c)" +
                                       std::to_string(i + 1) + "\"}}");
  platform_test::LogCapture log;
  TestGround* ground = store_.Load<TestGround>("c0");
  ASSERT_NE(ground, nullptr);
  // Starts at 1 to count c0 itself. With the bound of 32, c0 to c31 load, c31 keeps a null
  // fallback, and the walk ends at 32.
  int depth = 1;
  while (ground->fallback != nullptr) {
    ground = ground->fallback;
    ++depth;
  }
  EXPECT_EQ(depth, platform::ResourceStore::kMaxLoadDepth);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "'c32' is referenced more than 32 assets deep"), 1u);
  // Being refused for depth must not mark c32 as missing: loaded directly, it starts a new chain
  // at depth one.
  TestGround* next = store_.Load<TestGround>("c32");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name(), "c32");
}

// Missing names are remembered only up to a bound; found assets stay cached.
TEST_F(ResourcesTest, MissingNamesAreForgottenPastTheBound) {
  Write("Present", R"({"type": "QuorvaneGames.TestGround"})");
  TestGround* present = store_.Load<TestGround>("Present");
  ASSERT_NE(present, nullptr);
  for (std::size_t i = 0; i < 3 * platform::ResourceStore::kMaxMissingNames; ++i)
    EXPECT_EQ(store_.Load<TestGround>("missing/" + std::to_string(i)), nullptr);
  // The extra one is the asset "Present", which stays cached alongside the remembered missing
  // names.
  EXPECT_LE(store_.cachedCount(), platform::ResourceStore::kMaxMissingNames + 1);
  EXPECT_EQ(store_.Load<TestGround>("Present"), present);
}

// A name read from a file goes into the log capped and with its control
// characters escaped.
TEST_F(ResourcesTest, LoggedNamesAreCappedAndEscaped) {
  // The two replacements put a line break and a zero byte near the front, inside the part of the
  // name that survives the cap. The log must show them as the visible text \n and \x00, followed
  // by the full length of 1000000 bytes.
  std::string name(1'000'000, 'x');
  name[3] = '\n';
  name[5] = '\0';
  platform_test::LogCapture log;
  EXPECT_EQ(store_.Load<TestGround>(name), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  const std::string& text = log.lines()[0].text;
  EXPECT_LT(text.size(), 400u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.find("'xxx\\nx\\x00xx"), std::string::npos) << text;
  EXPECT_NE(text.find("(1000000 bytes)"), std::string::npos) << text;

  // The same for a name a field holds.
  Write("Long", R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": ")" + std::string(1'000'000, 'y') +
                    R"(\nz"}})");
  // In the file just written, \n sits in a raw string, so it reaches the JSON as an escape and
  // becomes a real line break only when parsed. Clearing here leaves only the lines of the next
  // load to be counted.
  log.Clear();
  ASSERT_NE(store_.Load<TestGround>("Long"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_LT(log.lines()[0].text.size(), 500u);
  EXPECT_NE(log.lines()[0].text.find("fallback: no asset 'yyy"), std::string::npos) << log.lines()[0].text;

  // And for the text a parse error ends with (the token read last).
  Write("Unterminated", R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": ")" + std::string(1'000'000, 'w'));
  // That file ends inside a string that is never closed, so the parser's last token is about a
  // million characters long.
  log.Clear();
  EXPECT_EQ(store_.Load<TestGround>("Unterminated"), nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_LT(log.lines()[0].text.size(), 600u);
  EXPECT_NE(log.lines()[0].text.find("not valid JSON"), std::string::npos) << log.lines()[0].text;
}

TEST_F(ResourcesTest, AssetFieldsResolveByNameIncludingCycles) {
  Write("Settings", R"({"type": "QuorvaneGames.TestSettings", "fields": {"ground": "Asphalt"}})");
  Write("Asphalt", R"({"type": "QuorvaneGames.TestGround", "fields": {"grip": 1.25, "fallback": "Gravel"}})");
  Write("Gravel", R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": "Asphalt"}})");
  // Loading Settings pulls in Asphalt, then Gravel, which names Asphalt while it is still being
  // read. The store has to hand out that unfinished object; starting a new read would never end,
  // or would give a second Asphalt.
  TestSettings* settings = store_.Load<TestSettings>("Settings");
  ASSERT_NE(settings, nullptr);
  TestGround* asphalt = store_.Load<TestGround>("Asphalt");
  ASSERT_EQ(settings->ground, asphalt);
  EXPECT_EQ(asphalt->grip, 1.25f);
  ASSERT_NE(asphalt->fallback, nullptr);
  EXPECT_EQ(asphalt->fallback->name(), "Gravel");
  EXPECT_EQ(asphalt->fallback->fallback, asphalt);

  // Written back as names.
  EXPECT_EQ(platform::ToJsonText(*asphalt), R"({"grip":1.25,"fallback":"Gravel"})");
}

TEST_F(ResourcesTest, AssetFieldsNamingMissingOrOtherAssetsReadAsNone) {
  Write("Settings", R"({"type": "QuorvaneGames.TestSettings", "fields": {"ground": "Missing"}})");
  // The name exists, but it belongs to a TestSettings, and a reference must never point at an
  // object of another type.
  Write("WrongRef", R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": "Settings"}})");
  Write("NullRef", R"({"type": "QuorvaneGames.TestGround", "fields": {"fallback": null}})");
  platform_test::LogCapture log;
  TestSettings* settings = store_.Load<TestSettings>("Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->ground, nullptr);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "ground: no asset 'Missing' of type QuorvaneGames.TestGround"));
  TestGround* wrong = store_.Load<TestGround>("WrongRef");
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->fallback, nullptr);
  TestGround* none = store_.Load<TestGround>("NullRef");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->fallback, nullptr);
}

TEST_F(ResourcesTest, RuntimeCopyCopiesOwnFieldsAndSharesReferences) {
  Write("Settings", R"({"type": "QuorvaneGames.TestSettings", "fields": {"fixedRate": 60, "ground": "Asphalt"}})");
  Write("Asphalt", R"({"type": "QuorvaneGames.TestGround"})");
  TestSettings* stored = store_.Load<TestSettings>("Settings");
  ASSERT_NE(stored, nullptr);
  // Two assets at this point, Settings and the Asphalt it refers to. The copy adds exactly one,
  // since the ground is shared and not copied.
  const std::size_t before = store_.assetCount();

  // Copied through a base reference: the copy is still of the dynamic type.
  const platform::Asset& asAsset = *stored;
  platform::Asset* copyAsAsset = platform::InstantiateAsset(asAsset);
  auto* copy = dynamic_cast<TestSettings*>(copyAsAsset);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, stored);
  EXPECT_EQ(copy->name(), "Settings(Clone)");
  EXPECT_EQ(copy->fixedRate, 60);
  EXPECT_EQ(copy->ground, stored->ground);
  EXPECT_NE(copy->objectId(), stored->objectId());
  EXPECT_EQ(store_.assetCount(), before + 1);

  copy->fixedRate = 30;
  // Grows only the copy's list to three values; the stored one must keep its two.
  copy->curve.push_back(2.0f);
  EXPECT_EQ(stored->fixedRate, 60);
  EXPECT_EQ(stored->curve.size(), 2u);
  // The copy does not take over the stored asset's place in the cache, so the name still leads to
  // the original.
  EXPECT_EQ(store_.Load<TestSettings>("Settings"), stored);

  EXPECT_TRUE(store_.Release(copy));
  EXPECT_FALSE(store_.Release(copy));
  EXPECT_EQ(store_.assetCount(), before);
}

TEST_F(ResourcesTest, ReleasedAssetIsReadAgainOnItsNextLoad) {
  Write("Ground", R"({"type": "QuorvaneGames.TestGround", "fields": {"grip": 0.5}})");
  TestGround* ground = store_.Load<TestGround>("Ground");
  ASSERT_NE(ground, nullptr);
  // Taken before the release, because the object must not be read through its pointer afterwards.
  const platform::ObjectId id = ground->objectId();
  ASSERT_TRUE(store_.Release(ground));
  EXPECT_EQ(platform::ObjectTable::Get().Find(id), nullptr);
  Write("Ground", R"({"type": "QuorvaneGames.TestGround", "fields": {"grip": 0.75}})");
  TestGround* again = store_.Load<TestGround>("Ground");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->grip, 0.75f);
}

TEST_F(ResourcesTest, WithoutACurrentStoreNothingLoads) {
  // The file exists, so the null result below can only come from there being no current store.
  Write("Ground", R"({"type": "QuorvaneGames.TestGround"})");
  platform::ResourceStore::SetCurrent(nullptr);
  platform_test::LogCapture log;
  EXPECT_EQ(platform::Resources::Load<TestGround>("Ground"), nullptr);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "no resource store"));
}

TEST(ResourceStoreRootTest, RootComesFromTheEnvironmentElseTheProjectFolder) {
  ::unsetenv("VEXA_RESOURCES_DIR");
  // Each check builds a new store, since the variable is read when a store is constructed.
  EXPECT_EQ(platform::ResourceStore().root(), fs::path(VEXA_DEFAULT_RESOURCES_DIR));
  ::setenv("VEXA_RESOURCES_DIR", "/tmp/elsewhere", 1);
  EXPECT_EQ(platform::ResourceStore().root(), fs::path("/tmp/elsewhere"));
  ::unsetenv("VEXA_RESOURCES_DIR");
}

TEST(ResourceStoreRootTest, AStoreDestroyedWhileCurrentStopsBeingCurrent) {
  {
    platform::ResourceStore store;
    platform::ResourceStore::SetCurrent(&store);
  }
  // The store's destructor has to clear the pointer, or later static loads would go through a
  // destroyed object.
  EXPECT_EQ(platform::ResourceStore::Current(), nullptr);
}

}  // namespace
