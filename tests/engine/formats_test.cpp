// Every kind of file Korvel plays opens and sounds; broken files give an error and leave
// the other players playing.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/decode/ffmpegdecoder.h"
#include "engine/decode/openerror.h"
#include "platform/playableformats.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// One second of a 440 Hz tone, as FFmpeg arguments that write it in a given container.
QStringList Tone(QStringList output) {
  // One second of a 440 Hz sine at 44100 Hz, halved in level; the output options come after the
  // input and filter, before the path fixtures::Ffmpeg appends.
  return QStringList{"-f",  "lavfi",     "-i", "sine=frequency=440:sample_rate=44100:duration=1",
                     "-af", "volume=0.5"} +
         output;
}
// Adds a one-second test-pattern video input; -shortest ends the file with the shorter stream.
QStringList ToneWithVideo(QStringList output) {
  return QStringList{
             "-f",  "lavfi",      "-i",       "sine=frequency=440:sample_rate=44100:duration=1",
             "-f",  "lavfi",      "-i",       "testsrc=duration=1:size=64x48:rate=25",
             "-af", "volume=0.5", "-shortest"} +
         output;
}

// Makes the fixture for an extension as tone.<extension> in the fixtures' folder; a file already
// there is returned as it is, so calling again is cheap. An extension with no branch gives an
// empty path.
QString MakeFixture(const QString& extension) {
  const QString name = "tone." + extension;
  if (extension == "wav") {
    return fixtures::Ffmpeg(name, Tone({"-f", "wav"}));
  }
  // Two extensions share the arguments but not the name, so each gets its own cached file.
  if (extension == "snd" || extension == "au") {
    return fixtures::Ffmpeg(name, Tone({"-f", "au"}));
  }
  if (extension == "aif" || extension == "aiff") {
    return fixtures::Ffmpeg(name, Tone({"-f", "aiff"}));
  }
  if (extension == "aifc") {
    return fixtures::Ffmpeg(name, Tone({"-f", "aiff", "-c:a", "pcm_s24be"}));
  }
  if (extension == "mp3") {
    return fixtures::Ffmpeg(name, Tone({"-f", "mp3", "-b:a", "128k"}));
  }
  if (extension == "mp2" || extension == "mpa") {
    return fixtures::Ffmpeg(name, Tone({"-f", "mp2"}));
  }
  if (extension == "mpe" || extension == "mpeg") {
    return fixtures::Ffmpeg(name,
                            ToneWithVideo({"-f", "mpeg", "-c:v", "mpeg1video", "-c:a", "mp2"}));
  }
  if (extension == "mov" || extension == "qt") {
    return fixtures::Ffmpeg(name, ToneWithVideo({"-f", "mov", "-c:v", "mpeg4", "-c:a", "aac"}));
  }
  if (extension == "avi") {
    return fixtures::Ffmpeg(name,
                            ToneWithVideo({"-f", "avi", "-c:v", "mpeg4", "-c:a", "pcm_s16le"}));
  }
  if (extension == "rm" || extension == "ra") {
    return fixtures::Ffmpeg(name, Tone({"-f", "rm", "-c:a", "ac3", "-ar", "44100"}));
  }
  if (extension == "asf") {
    return fixtures::Ffmpeg(name, Tone({"-f", "asf", "-c:a", "wmav2"}));
  }
  if (extension == "flac") {
    return fixtures::Ffmpeg(name, Tone({"-f", "flac"}));
  }
  if (extension == "ogg") {
    return fixtures::Ffmpeg(name, Tone({"-f", "ogg", "-c:a", "libvorbis"}));
  }
  if (extension == "oga") {
    return fixtures::Ffmpeg(name, Tone({"-f", "ogg", "-c:a", "flac"}));
  }
  if (extension == "opus") {
    return fixtures::Ffmpeg(name, Tone({"-f", "ogg", "-c:a", "libopus"}));
  }
  if (extension == "m4a") {
    return fixtures::Ffmpeg(name, Tone({"-f", "ipod", "-c:a", "aac"}));
  }
  if (extension == "mp4") {
    return fixtures::Ffmpeg(name, Tone({"-f", "mp4", "-c:a", "alac"}));
  }
  if (extension == "aac") {
    return fixtures::Ffmpeg(name, Tone({"-f", "adts", "-c:a", "aac"}));
  }
  if (extension == "wma") {
    return fixtures::Ffmpeg(name, Tone({"-f", "asf", "-c:a", "wmav2"}));
  }
  if (extension == "wv") {
    return fixtures::Ffmpeg(name, Tone({"-f", "wv", "-c:a", "wavpack"}));
  }
  if (extension == "mka") {
    return fixtures::Ffmpeg(name, Tone({"-f", "matroska", "-c:a", "flac"}));
  }
  if (extension == "webm") {
    return fixtures::Ffmpeg(name, Tone({"-f", "webm", "-c:a", "libopus"}));
  }
  if (extension == "mid") {
    return fixtures::Write(name, fixtures::OneNoteMidi());
  }
  if (extension == "rmi") {
    const QByteArray smf = fixtures::OneNoteMidi();
    // A RIFF wrapper: the size after RIFF starts at zero and is patched below, the form type is
    // RMID, and one data chunk holds the whole SMF with its size little-endian.
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + "RMID" + "data";
    for (int shift : {0, 8, 16, 24}) {
      riff += static_cast<char>((smf.size() >> shift) & 0xff);
    }
    riff += smf;
    // The RIFF size counts everything after its own 8 bytes of id and size: with an SMF of N bytes
    // the wrapper is N + 20 bytes and the field holds N + 12.
    const int length = riff.size() - 8;
    for (int i = 0; i < 4; ++i) {
      riff[4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    return fixtures::Write(name, riff);
  }
  if (extension == "ram") {
    // A network entry first, then the rm fixture as a file URL, with CRLF line ends; only the
    // second entry is on this machine.
    return fixtures::Write(name, "rtsp://radio.invalid/live.rm\r\n" +
                                     QUrl::fromLocalFile(MakeFixture("rm")).toEncoded() + "\r\n");
  }
  if (extension == "rmm") {
    // Called for its file: the list names tone.rm with no folder, so it must sit beside the list.
    MakeFixture("rm");
    return fixtures::Write(name, "# a comment\ntone.rm\n");
  }
  if (extension == "asx") {
    // An entry that exists but holds no sound is passed over, as a network entry is.
    MakeFixture("asf");
    // Both files are written beside the list, which names them with no folder; the first ref is a
    // network one.
    fixtures::Write("notes.txt", "not media");
    return fixtures::Write(
        name,
        "<asx version=\"3.0\"><entry><ref href=\"http://example.invalid/a.asf\"/>"
        "<ref href=\"notes.txt\"/><ref href=\"tone.asf\"/></entry></asx>");
  }
  // An unknown extension gives an empty path, which the tests stop on.
  return {};
}

class ExtensionTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ExtensionTest, OpensAndSounds) {
  const QString extension = QString::fromStdString(GetParam());
  const QString path = MakeFixture(extension);
  ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
  OfflineEngine offline;
  auto player = offline.Open(path);
  ASSERT_NE(player, nullptr);
  EXPECT_GT(player->Duration(), 0.9);
  EXPECT_LT(player->Duration(), 2.2);
  ASSERT_TRUE(player->Run());
  // Frames 2400 on of 24000 rendered at 48 kHz: half a second with the first 50 ms left out.
  const std::vector<float> left = LeftOf(offline.Render(24000), 2400);
  EXPECT_GT(Rms(left), 0.01) << GetParam();
  // Today's formats hold the plain tone: it plays at its pitch.
  if (playableformats::Extensions(playableformats::FormatFamily::Modern).contains(extension)) {
    EXPECT_NEAR(player->Duration(), 1.0, 0.1);
    // The file is at 44100 Hz and measured at the engine's 48000; played unconverted it would read
    // 440 × 48000 / 44100, about 479 Hz, far outside the 1 Hz allowed.
    EXPECT_NEAR(FrequencyHz(left, OfflineEngine::kSampleRate), 440.0, 1.0);
  }
}

// Every extension in the table of playable files but m1v: bare MPEG video, which is found to
// hold no sound (the no_audio case below).
INSTANTIATE_TEST_SUITE_P(PlayableTypes, ExtensionTest, ::testing::ValuesIn([] {
                           // Built once when the suite is instantiated; each extension also names
                           // its test case.
                           std::vector<std::string> extensions;
                           for (const QString& extension : playableformats::AllExtensions()) {
                             if (extension != "m1v") extensions.push_back(extension.toStdString());
                           }
                           return extensions;
                         }()),
                         [](const auto& info) { return info.param; });

// The desktop entry offers every kind of file in the table of playable files.
TEST(PlayableFormats, DesktopEntryOffersEveryOne) {
  QFile entry(QStringLiteral(KORVEL_SOURCE_TREE "/data/korvel.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text));
  QStringList offered;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split('\n')) {
    if (line.startsWith("MimeType=")) {
      // 9 is the length of MimeType=; a trailing ';' gives an empty part that SkipEmptyParts
      // drops. With several such lines the last wins; with none, offered stays empty and every
      // format fails.
      offered = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
  }
  for (const playableformats::PlayableFormat& format : playableformats::Table()) {
    EXPECT_TRUE(offered.contains(QString::fromLatin1(format.mimeType)))
        << format.extension << " " << format.mimeType;
  }
}

// Only the sound decoders the played formats need: a codec FFmpeg has but Korvel does not play
// is refused even inside a container it plays.
TEST(CodecWhitelist, RefusesACodecOutsideIt) {
  // g723_1 at 8 kHz and 6300 bit/s in an AVI: a container the player opens, holding a codec
  // outside the list.
  const QString path = fixtures::Ffmpeg(
      "g723.avi", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=1", "-c:a",
                   "g723_1", "-b:a", "6300", "-f", "avi"});
  ASSERT_FALSE(path.isEmpty()) << "ffmpeg could not make the fixture";
  OfflineEngine offline;
  EnginePlayer player(offline.engine);
  PlayerEvents events(player);
  ASSERT_TRUE(player.SetFileName(path));
  ASSERT_TRUE(WaitFor([&] { return !events.errors.empty() || events.opened > 0; }, 20000));
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0].first, static_cast<int>(OpenErrorCode::UnsupportedFormat));
  // The whitelist is checked as text: no g723 anywhere in it, while flac is there.
  EXPECT_EQ(std::string(FfmpegDecoder::CodecWhitelist()).find("g723"), std::string::npos);
  EXPECT_NE(std::string(FfmpegDecoder::CodecWhitelist()).find("flac"), std::string::npos);
}

// One bad file: name also names the test case, make writes the file when the test runs, code is
// the error expected.
struct BrokenCase {
  const char* name;
  std::function<QString()> make;
  OpenErrorCode code;
};

// A copy of source cut after `bytes` bytes.
QString Truncated(const QString& name, const QString& source, int bytes) {
  QFile file(source);
  file.open(QIODevice::ReadOnly);
  return fixtures::Write(name, file.read(bytes));
}

class BrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFileTest, GivesAnErrorAndOthersPlayOn) {
  OfflineEngine offline;
  // A six-second 1 kHz sine that keeps playing while the broken file is tried; 4800 frames take it
  // past its fade-in.
  auto playing = offline.Open(fixtures::Sine(1000, 6));
  ASSERT_TRUE(playing->Run());
  offline.Render(4800);

  EnginePlayer broken(offline.engine);
  PlayerEvents events(broken);
  // SetFileName succeeds even for a bad file; the error arrives later as a signal.
  ASSERT_TRUE(broken.SetFileName(GetParam().make()));
  ASSERT_TRUE(WaitFor([&] { return !events.errors.empty() || events.opened > 0; }, 20000));
  ASSERT_EQ(events.errors.size(), 1u) << GetParam().name;
  EXPECT_EQ(events.errors[0].first, static_cast<int>(GetParam().code))
      << events.errors[0].second.toStdString();
  EXPECT_FALSE(events.errors[0].second.isEmpty());
  // A player whose file failed must refuse to run.
  EXPECT_FALSE(broken.Run());

  const std::vector<float> left = LeftOf(offline.Render(9600));
  // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354: the playing tone is unchanged by
  // the failure.
  EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0), 0.01);
  EXPECT_EQ(playing->State(), ServerPlayer::Running);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"missing", [] { return fixtures::Folder() + "/no such file.mp3"; },
                   OpenErrorCode::FileNotFound},
        BrokenCase{"zero_bytes", [] { return fixtures::Write("empty.mp3", {}); },
                   OpenErrorCode::EmptyFile},
        BrokenCase{"corrupt",
                   [] { return fixtures::Write("corrupt.wav", QByteArray(5000, '\x5a')); },
                   OpenErrorCode::UnsupportedFormat},
        BrokenCase{"truncated_in_its_header",
                   [] { return Truncated("truncated-header.wav", MakeFixture("wav"), 30); },
                   OpenErrorCode::UnsupportedFormat},
        BrokenCase{"truncated_after_its_header",
                   [] {
                     QFile wav(MakeFixture("wav"));
                     wav.open(QIODevice::ReadOnly);
                     // indexOf finds the data chunk's id; 8 more bytes skip the id and its size
                     // field, so the cut keeps the whole header and no sound.
                     const int soundStart = wav.readAll().indexOf("data") + 8;
                     return Truncated("truncated-data.wav", MakeFixture("wav"), soundStart);
                   },
                   OpenErrorCode::DamagedFile},
        BrokenCase{"no_audio",
                   [] {
                     // A bare MPEG-1 video stream, the m1v left out of the extension tests.
                     return fixtures::Ffmpeg(
                         "video.m1v", {"-f", "lavfi", "-i", "testsrc=duration=1:size=64x48", "-f",
                                       "mpeg1video"});
                   },
                   OpenErrorCode::NoAudioTrack},
        BrokenCase{"folder", [] { return fixtures::Folder(); }, OpenErrorCode::NotARegularFile},
        BrokenCase{"concatenation_name",
                   [] { return "concat:" + MakeFixture("wav") + "|" + MakeFixture("wav"); },
                   OpenErrorCode::FileNotFound},
        BrokenCase{"playlist_of_network_streams",
                   [] {
                     // Only network entries, so there is nothing local to open.
                     return fixtures::Write("remote.ram",
                                            "rtsp://radio.invalid/a.rm\nhttp://x.invalid/b.rm\n");
                   },
                   OpenErrorCode::NoLocalEntry},
        BrokenCase{
            "corrupt_midi",
            [] { return fixtures::Write("corrupt.mid", QByteArray("MThd\0\0\0\6garbage", 15)); },
            OpenErrorCode::DamagedFile}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
