/*
 * Holds the sentences a repair reports, each a Wording with the English text first and the German
 * second. Some are whole reasons, such as why a finding stays; those from FrameCount on are short
 * phrases that each name one change to the info frame. Names in braces stand for figures, and both
 * languages of a sentence use the same set, so a renamed placeholder has to change in both. A new
 * sentence also needs its address in All and that array's size raised, or the test of both
 * languages misses it.
 */
#pragma once

#include "analysis/wording/Wording.h"

#include <array>

namespace mpeg::repairwords {

// The repair's sentences in both languages, besides each action code's reason (RepairCode.cpp):
// why a finding stays, why nothing can be mended, what a rewritten info frame changes.

// Why nothing of the file can be mended.
inline constexpr Wording NotMpegAudio{"the file is {format}, not MPEG audio",
                                      "die Datei ist {format}, kein MPEG-Audio"};
inline constexpr Wording NoAudioFrame{"the file holds no audio frame to keep",
                                      "die Datei hat keinen Audio-Frame, der bleiben könnte"};
// {omitted} is the excess alone: 1003 ranges against a map of 1000 read as 3 beyond the 1000. A
// plan needs the whole map, since bytes in a range left out could be missing from the copy
// unnoticed.
inline constexpr Wording TooManyRanges{
    "the file breaks its chain of frames too often to be mended: {omitted} ranges beyond the {mapped} that "
    "a repair maps",
    "die Kette der Frames reißt zu oft, um sie zu reparieren: {omitted} Bereiche über die {mapped} hinaus, "
    "die eine Reparatur erfasst"};
inline constexpr Wording WalkDisagrees{"the walk's frames and its summary disagree",
                                       "die gelesenen Frames und ihre Zusammenfassung passen nicht zusammen"};
// WalkDisagrees sets the frames against the summary, this one against the byte ranges. With those
// at odds, a piece of the copy could begin or end inside a frame.
inline constexpr Wording MapMisfits{"the map of the file and its frames do not fit together",
                                    "die Karte der Datei und ihre Frames passen nicht zusammen"};

// Why bytes that are neither tag nor frame stay.
inline constexpr Wording HoldsTag{
    "the bytes at {at} hold a tag at {tag}, and a tag is never dropped",
    "die Bytes bei {at} enthalten ein Tag bei {tag}, und ein Tag fällt nie weg"};
inline constexpr Wording BesideOtherStream{
    "the bytes at {at} lie beside frames of another stream, which stay",
    "die Bytes bei {at} liegen neben Frames eines anderen Streams, und die bleiben"};
// Removing what follows a cut frame would give a neat chain with the damage still in it.
// RepairSurvey::cutLosses() holds the offsets of such losses.
inline constexpr Wording CutBefore{
    "the frame before {at} is cut short (a frame of the stream begins inside it): dropping the bytes would "
    "join the frames, but not bring back what the cut took",
    "der Frame vor {at} ist abgeschnitten (ein Frame des Streams beginnt in ihm): die Bytes wegzulassen "
    "fügte die Frames aneinander, brächte aber nicht zurück, was der Schnitt nahm"};
// The copy's walk must find the same audio frames again. Frames that count as real because of the
// cut frame after them could be missing from that walk if the bytes around the cut changed.
inline constexpr Wording ConfirmedByCut{
    "the {frames} frames before it follow a sync loss, and the walk confirms them by the cut frame",
    "die {frames} Frames davor folgen auf einen Sync-Verlust, und erst der abgeschnittene Frame bestätigt "
    "sie"};

// Why a RIFF/WAVE file stays as it is.
inline constexpr Wording RiffKept{"the RIFF/WAVE file is kept as it is",
                                  "die RIFF/WAVE-Datei bleibt, wie sie ist"};
inline constexpr Wording RiffChunkKept{
    "the RIFF/WAVE file holds a \"{chunk}\" chunk at {at}, which a bare stream cannot keep",
    "die RIFF/WAVE-Datei enthält einen „{chunk}“-Chunk bei {at}, den ein bloßer Stream nicht behalten kann"};
inline constexpr Wording RiffTagBroken{"the \"{chunk}\" chunk at {at} holds no whole ID3v2 tag",
                                       "der „{chunk}“-Chunk bei {at} enthält kein ganzes ID3v2-Tag"};
// Merging the two tags would change one and leaving one out would lose it, and a repair does
// neither.
inline constexpr Wording RiffTagSecond{
    "the file has an ID3v2 tag already; the \"{chunk}\" chunk's would be a second",
    "die Datei hat schon ein ID3v2-Tag; das des „{chunk}“-Chunks wäre ein zweites"};

// Why the info frame's fields stay.
inline constexpr Wording MusicCrcKept{"the music CRC is kept as the encoder wrote it",
                                      "die Musik-CRC bleibt, wie der Encoder sie schrieb"};
// With every counted frame present, the mismatch comes from changed bytes, not from missing frames
// as in MusicCrcLost. A newly computed CRC would match and hide the change.
inline constexpr Wording MusicCrcTells{
    "the {counted} frames the encoder counted are there, and their music CRC fails: the audio bytes changed, "
    "and the music CRC stays to say so",
    "die {counted} Frames, die der Encoder zählte, sind da, und ihre Musik-CRC stimmt nicht: die Audio-Bytes "
    "haben sich geändert, und die Musik-CRC bleibt und sagt es"};
inline constexpr Wording CountsAsCopyHolds{
    "the info frame's counts as the copy holds them, the stream's by the rule of its kind",
    "die Zählungen des Info-Frames, wie die Kopie sie hält: die des Streams nach der Regel seiner Art"};
// The LAME tag's CRC also covers the counts that stand before the tag in the info frame. Wrong
// counts alone can therefore make it fail with the LAME fields intact; once the right counts make
// it hold, the music CRC among those fields can be believed.
inline constexpr Wording MusicCrcRevealed{
    "the LAME tag's CRC holds again once its counts are rewritten, and its music CRC then tells that the "
    "audio frames are not the bytes the encoder wrote",
    "die CRC des LAME-Tags stimmt wieder, sobald seine Zählungen neu geschrieben sind, und seine Musik-CRC "
    "sagt dann, dass die Audio-Frames nicht die Bytes sind, die der Encoder schrieb"};
inline constexpr Wording XingIsForLayer3{"a Xing frame is for Layer III streams",
                                         "ein Xing-Frame ist für Layer-III-Streams"};
inline constexpr Wording NoXingFrame{"no frame of the stream's kind holds a Xing tag",
                                     "kein Frame von der Art des Streams kann ein Xing-Tag aufnehmen"};
// A new CRC over doubtful fields would make them look valid, so the failing one stays. In
// MusicCrcRevealed, by contrast, corrected counts are enough to make it hold.
inline constexpr Wording LameTagUntrusted{
    "the LAME tag does not match its CRC, so its fields are not to be trusted: its CRC is left as it is",
    "das LAME-Tag passt nicht zu seiner CRC, also ist seinen Feldern nicht zu trauen: seine CRC bleibt, wie "
    "sie ist"};

// Why a finding stays, whatever the plan.
inline constexpr Wording CrcKept{
    "a frame whose CRC fails is kept as it is, its CRC too: it is the evidence of the damage",
    "ein Frame, dessen CRC nicht stimmt, bleibt, wie er ist, seine CRC auch: sie belegt den Schaden"};
// A Layer III frame may keep part of its data in the bytes of earlier frames (the bit reservoir),
// so it can be whole itself and still not decode once those are gone.
inline constexpr Wording NothingBringsBack{
    "what the frames reach back into is not in the file: nothing can bring it back",
    "worauf die Frames zurückgreifen, ist nicht in der Datei: nichts kann es zurückbringen"};
inline constexpr Wording DamagedKept{
    "a damaged frame is kept as it is: no byte of audio is changed",
    "ein beschädigter Frame bleibt, wie er ist: kein Byte Audio wird geändert"};
inline constexpr Wording OtherStreamKept{
    "the frames of another stream are kept: which stream belongs is for a person to decide",
    "die Frames eines anderen Streams bleiben: welcher Stream dazugehört, entscheidet ein Mensch"};
inline constexpr Wording FirstFramesKept{
    "the first frames are kept: what they reach back into is not in the file",
    "die ersten Frames bleiben: worauf sie zurückgreifen, ist nicht in der Datei"};
inline constexpr Wording TagKept{"the ID3v2 tag is kept as it is: a tag is never changed",
                                 "das ID3v2-Tag bleibt, wie es ist: ein Tag wird nie geändert"};
inline constexpr Wording NothingMendsIt{"nothing a repair may do mends it",
                                        "nichts, was eine Reparatur darf, behebt es"};

// What a rewritten info frame changes, one part of its action's reason each.
inline constexpr Wording FrameCount{"frame count {from} to {to}", "Frame-Zahl {from} auf {to}"};
inline constexpr Wording ByteCount{"byte count {from} to {to}", "Byte-Zahl {from} auf {to}"};
inline constexpr Wording SeekTable{"seek table", "Sprungtabelle"};
inline constexpr Wording MusicLength{"music length", "Musiklänge"};
// The delay is the number of samples to skip at the start. If lost frames already took some of
// them, the old figure would skip music as well.
inline constexpr Wording DelayLost{"delay {from} to {to} (the samples of the frames lost at the start)",
                                   "Delay {from} auf {to} (die Samples der am Anfang verlorenen Frames)"};
// The padding is trimmed from the end of the stream, so once other frames follow the encoder's
// last one, the old figure would trim their samples instead.
inline constexpr Wording PaddingInside{
    "padding {from} to {to} (the encoder's padding now stands inside the stream)",
    "Padding {from} auf {to} (das Padding des Encoders steht jetzt mitten im Stream)"};
inline constexpr Wording PaddingLost{"padding {from} to {to} (the samples of the frames lost at the end)",
                                     "Padding {from} auf {to} (die Samples der am Ende verlorenen Frames)"};
inline constexpr Wording MusicCrcLost{
    "music CRC ({lost} of the {counted} frames the encoder counted are lost)",
    "Musik-CRC ({lost} der {counted} Frames, die der Encoder zählte, fehlen)"};
// If the encoder counted 5000 frames and the stream has 8000, {added} is 3000. The counted frames
// are intact, so renewing the CRC hides no damage, unlike in MusicCrcTells.
// RepairSurvey::countedEnd() gives where the counted frames end.
inline constexpr Wording MusicCrcConcatenated{
    "music CRC (the {counted} frames the encoder counted are its own, and {added} more follow them: a "
    "concatenation)",
    "Musik-CRC (die {counted} Frames, die der Encoder zählte, sind seine, und {added} weitere folgen ihnen: "
    "eine Verkettung)"};
// This CRC is taken over the info frame's bytes before it, the fields named above among them, so
// it has to be computed after they have their final values.
inline constexpr Wording LameTagCrc{"LAME tag CRC", "CRC des LAME-Tags"};

// Every sentence above, for the test of both languages.
inline constexpr std::array<const Wording*, 37> All{
    &CountsAsCopyHolds, &DelayLost,       &PaddingInside,
    &PaddingLost,       &MusicCrcLost,    &MusicCrcConcatenated,
    &NotMpegAudio,      &NoAudioFrame,    &TooManyRanges,
    &WalkDisagrees,     &MapMisfits,      &HoldsTag,
    &BesideOtherStream, &CutBefore,       &ConfirmedByCut,
    &RiffKept,          &RiffChunkKept,   &RiffTagBroken,
    &RiffTagSecond,     &MusicCrcKept,    &MusicCrcTells,
    &MusicCrcRevealed,  &XingIsForLayer3, &NoXingFrame,
    &LameTagUntrusted,  &CrcKept,         &NothingBringsBack,
    &DamagedKept,       &OtherStreamKept, &FirstFramesKept,
    &TagKept,           &NothingMendsIt,  &FrameCount,
    &ByteCount,         &SeekTable,       &MusicLength,
    &LameTagCrc,
};

} // namespace mpeg::repairwords
