/*
 * Builds the demo songs from fixed data and saves each one to the path it is given. GetAll pairs a
 * title with a build function for each song; main runs them in turn and makes the file name from
 * the title. Each build function owns a CDemoSongBuilder for the length of the call and follows
 * one order: drums, opening tempo, patterns with their grids, placement in bars, song-wide
 * settings, then SelectAll and Save. The drums must all exist before the first pattern, and the
 * indices AddDrum returns tie each grid line to its drum. The songs share only the sound library.
 */
#include "CDemoSongs.h"

#include "CDemoSongBuilder.h"
#include "effects/CEffect.h"

const std::vector<CDemoSongs::Demo>& CDemoSongs::GetAll()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. A title doubles as a file name in main ("Straight Groove" gives "Straight
    // Groove.brixPulse2"), so it must be unique and hold only characters a file name allows.
    static const std::vector<Demo> demos = {
        {"Straight Groove", &CDemoSongs::StraightGroove},
        {"Triplet Journey", &CDemoSongs::TripletJourney},
        {"Shaped Kit", &CDemoSongs::ShapedKit},
    };
    return demos;
}

void CDemoSongs::StraightGroove(CSoundLibrary& library, const std::filesystem::path& path)
{
    CDemoSongBuilder song(library);
    // The name must match a file of the default kit, here "Kick.wav". The numbers are volume, pan
    // and accent.
    const int32_t kick = song.AddDrum("Kick", 150, 128, 330);
    // A quiet snare with a strong accent: plain hits are ghost notes, accents crack.
    const int32_t snare = song.AddDrum("Snare", 56, 120, 512);
    // With no accent given, the clap takes the default of 384.
    const int32_t clap = song.AddDrum("Clap", 120, 138);
    const int32_t closedHat = song.AddDrum("Closed Hat", 72, 156, 440);
    const int32_t openHat = song.AddDrum("Open Hat", 84, 164);
    const int32_t rim = song.AddDrum("Rim Shot", 78, 104);
    const int32_t lowTom = song.AddDrum("Low Tom", 116, 84);
    const int32_t midTom = song.AddDrum("Mid Tom", 112, 120);
    const int32_t highTom = song.AddDrum("High Tom", 108, 160);
    const int32_t crash = song.AddDrum("Crash", 96, 108);
    song.SetTempo(0, 124, 4);

    CPattern* intro = song.AddPattern("Intro", 4);
    // Without its spaces the grid has 16 steps over 4 beats, so 4 steps per beat; counted from 0,
    // the kick falls on steps 0, 4, 8 and 12, one on each beat.
    song.SetLine(intro, kick, "X... x... X... x...");
    song.SetLine(intro, closedHat, "..X. ..X. ..X. ..X.");
    song.SetLine(intro, rim, ".... .... .... ..x.");

    CPattern* grooveA = song.AddPattern("Groove A", 4);
    song.SetLine(grooveA, kick, "X... x... X... x...");
    song.SetLine(grooveA, clap, ".... X... .... X...");
    // Ghost notes on steps 7, 9 and 14, clear of the clap on steps 4 and 12.
    song.SetLine(grooveA, snare, ".... ...x .x.. ..x.");
    // The last two steps stay empty to make room for the open hat, which strikes on step 14.
    // Groove B does the same at steps 6 and 14, so change both hat lines together.
    song.SetLine(grooveA, closedHat, "xxXx xxXx xxXx xx..");
    song.SetLine(grooveA, openHat, ".... .... .... ..X.");

    CPattern* grooveB = song.AddPattern("Groove B", 4);
    song.SetLine(grooveB, kick, "X... x... X... x.x.");
    song.SetLine(grooveB, clap, ".... X... .... X...");
    song.SetLine(grooveB, snare, "..x. ...x .x.x ....");
    song.SetLine(grooveB, rim, "..x. .... ..x. ...x");
    song.SetLine(grooveB, closedHat, "xxXx xx.. xxXx xx..");
    song.SetLine(grooveB, openHat, ".... ..X. .... ..X.");

    CPattern* fill = song.AddPattern("Fill", 4);
    song.SetLine(fill, kick, "X... x... X... ...X");
    song.SetLine(fill, clap, ".... X... .... ....");
    song.SetLine(fill, closedHat, "xxXx xxXx .... ....");
    // The snare thickens as the toms step down: high on steps 8 and 10, mid on 10 and 12, low on
    // 12 and 14, while the closed hat falls silent for the second half.
    song.SetLine(fill, snare, ".... ...x x.xX XXXX");
    song.SetLine(fill, highTom, ".... .... X.x. ....");
    song.SetLine(fill, midTom, ".... .... ..X. x...");
    song.SetLine(fill, lowTom, ".... .... .... X.x.");

    // The crash has a pattern of its own so that it can lie over any groove on a second track,
    // with no need for a copy of the groove that includes it.
    CPattern* crashHit = song.AddPattern("Crash", 4);
    song.SetLine(crashHit, crash, "X... .... .... ....");

    // Bars count from 0 and the end of a range is left out: the intro fills bars 0 and 1, Groove A
    // bars 2 to 4, and so on up to the fill in bar 11. Track 0 has no gap and no overlap, so a
    // changed count means moving every later start.
    song.Place(0, 0, intro, 2);
    song.Place(0, 2, grooveA, 3);
    song.Place(0, 5, grooveB);
    song.Place(0, 6, grooveA);
    song.Place(0, 7, fill);
    song.Place(0, 8, grooveB);
    song.Place(0, 9, grooveA, 2);
    song.Place(0, 11, fill);
    // Bar 2 is where the full groove enters, and bar 8 follows the first fill.
    song.Place(1, 2, crashHit);
    song.Place(1, 8, crashHit);
    // Set after the placements, since Place is what adds tracks as needed.
    song.SetTrackMix(1, 120, 128);
    song.SelectAll(true);
    song.Save(path);
}

void CDemoSongs::TripletJourney(CSoundLibrary& library, const std::filesystem::path& path)
{
    CDemoSongBuilder song(library);
    const int32_t kick = song.AddDrum("Kick", 140, 128, 320);
    const int32_t snare = song.AddDrum("Snare", 52, 122, 512);
    const int32_t ride = song.AddDrum("Ride", 76, 92, 420);
    const int32_t closedHat = song.AddDrum("Closed Hat", 70, 164, 420);
    const int32_t rim = song.AddDrum("Rim Shot", 70, 110);
    const int32_t lowTom = song.AddDrum("Low Tom", 118, 80);
    const int32_t highTom = song.AddDrum("High Tom", 108, 168);
    const int32_t crash = song.AddDrum("Crash", 96, 148);
    song.SetTempo(0, 92, 4);

    // 4/4 shuffle: three steps per beat, the middle one left out for the swing.
    CPattern* intro = song.AddPattern("Shuffle Intro", 4);
    // Twelve steps over 4 beats give 3 steps per beat.
    song.SetLine(intro, ride, "X.x X.x X.x X.x");
    song.SetLine(intro, kick, "X.. ... X.. ...");
    song.SetLine(intro, rim, "... X.. ... X..");

    CPattern* shuffleA = song.AddPattern("Shuffle A", 4);
    song.SetLine(shuffleA, kick, "X.. ..x X.. ...");
    song.SetLine(shuffleA, snare, "..x X.. ..x X.x");
    song.SetLine(shuffleA, ride, "X.x X.x X.x X.x");
    song.SetLine(shuffleA, closedHat, "... x.. ... x..");

    CPattern* shuffleB = song.AddPattern("Shuffle B", 4);
    song.SetLine(shuffleB, kick, "X.. ..x X.x ..x");
    song.SetLine(shuffleB, snare, "... X.x ..x X..");
    song.SetLine(shuffleB, ride, "X.x X.x X.x Xxx");
    song.SetLine(shuffleB, closedHat, "... x.. ... x..");

    // Six steps per beat: a sextuplet roll across the toms.
    CPattern* tripletFill = song.AddPattern("Triplet Fill", 4);
    // Here 24 steps over 4 beats give 6 per beat, twice as fine as the shuffle, and the pattern
    // still lasts one 4/4 bar.
    song.SetLine(tripletFill, kick, "X..... ...... X..... ......");
    song.SetLine(tripletFill, ride, "X..x.. X..x.. ...... ......");
    song.SetLine(tripletFill, snare, "...... X..x.x ...... ......");
    song.SetLine(tripletFill, highTom, "...... ...... XxxXxx ......");
    song.SetLine(tripletFill, lowTom, "...... ...... ...... XxxXxX");

    // A bar of 3 beats with 18 steps again gives 6 per beat. The hat's "X.xX.x" plays the shuffle
    // figure twice in each beat.
    CPattern* waltzA = song.AddPattern("Waltz A", 3);
    song.SetLine(waltzA, kick, "X..... ...... ......");
    song.SetLine(waltzA, snare, "...... X....x X.....");
    song.SetLine(waltzA, closedHat, "X.xX.x X.xX.x X.xX.x");

    CPattern* waltzB = song.AddPattern("Waltz B", 3);
    song.SetLine(waltzB, kick, "X..... ...x.. ......");
    song.SetLine(waltzB, snare, "..x... X..... X..x.x");
    song.SetLine(waltzB, ride, "X..x.. X..x.. X..x.x");
    song.SetLine(waltzB, rim, "...... ...... ...x..");

    CPattern* waltzFill = song.AddPattern("Waltz Fill", 3);
    song.SetLine(waltzFill, kick, "X..... ...... X.....");
    song.SetLine(waltzFill, snare, "XxxXxx ...... ......");
    song.SetLine(waltzFill, highTom, "...... XxxXxx ......");
    song.SetLine(waltzFill, lowTom, "...... ...... XxxXXX");

    CPattern* ending = song.AddPattern("Ending", 4);
    song.SetLine(ending, kick, "X.. ... ... ...");
    song.SetLine(ending, ride, "X.. ... ... ...");

    // One crash pattern for each bar length. Its step division need not match the pattern it
    // sounds with: this one has 4 steps per beat and lies over shuffle bars with 3.
    CPattern* crashFour = song.AddPattern("Crash 4/4", 4);
    song.SetLine(crashFour, crash, "X... .... .... ....");
    CPattern* crashThree = song.AddPattern("Crash 3/4", 3);
    song.SetLine(crashThree, crash, "X.. ... ...");

    song.Place(0, 0, intro);
    song.Place(0, 1, shuffleA);
    song.Place(0, 2, shuffleB);
    song.Place(0, 3, shuffleA);
    song.Place(0, 4, tripletFill);
    song.Place(0, 5, waltzA);
    song.Place(0, 6, waltzB);
    song.Place(0, 7, waltzA);
    song.Place(0, 8, waltzFill);
    song.Place(0, 9, ending);
    song.Place(1, 1, crashFour);
    // Bar 5 is the first waltz bar, so it takes the 3-beat crash.
    song.Place(1, 5, crashThree);
    song.Place(1, 9, crashFour);

    // Bars 2 to 5 twice, and inside each time round bars 3 and 4 twice.
    song.SetRepeatStart(1, 0);
    // Bars are numbered from 0 here, so the outer repeat spans bars 1 to 4, and a count of 1 means
    // one more pass. The bars play as 0, then 1 2 3 2 3 4 twice, then 5 to 9: 18 bars from 10
    // placed.
    song.SetRepeatCount(4, 0, 1);
    // Level 1 nests inside level 0, so its bars 2 and 3 must stay within bars 1 to 4.
    song.SetRepeatStart(2, 1);
    song.SetRepeatCount(3, 1, 1);
    // The waltz lifts the tempo and drops a beat; the ending comes back down.
    song.SetTempo(5, 132, 3);
    // Each tempo change also sets the beats per bar, which must agree with the patterns placed
    // from there on: 3 for the waltz bars 5 to 8, 4 again for the ending in bar 9.
    song.SetTempo(9, 92, 4);
    song.SelectAll(false);
    song.Save(path);
}

void CDemoSongs::ShapedKit(CSoundLibrary& library, const std::filesystem::path& path)
{
    CDemoSongBuilder song(library);
    const int32_t kick = song.AddDrum("Kick", 150, 128, 330);
    const int32_t snare = song.AddDrum("Snare", 58, 124, 512);
    const int32_t clap = song.AddDrum("Clap", 104, 128);
    const int32_t closedHat = song.AddDrum("Closed Hat", 96, 160, 400);
    const int32_t openHat = song.AddDrum("Open Hat", 80, 168);
    const int32_t cowbell = song.AddDrum("Cowbell", 62, 88, 440);
    const int32_t clave = song.AddDrum("Clave", 74, 176);
    const int32_t midTom = song.AddDrum("Mid Tom", 110, 110);
    const int32_t crash = song.AddDrum("Crash", 92, 140);
    song.SetTempo(0, 104, 4);

    // The kick: squeezed above a moderate level so its punch stays even.
    CEffect& compressor = song.SetEffect(kick, 0, "CCompressor");
    compressor.SetValue(0, 1500);  // lower level
    compressor.SetValue(1, 9000);  // upper level
    // The 0.55 is 36000 / 65536 = 0.549.
    compressor.SetValue(2, 36000); // gain at the upper level, about 0.55
    compressor.SetValue(3, 48);    // fade speed
    compressor.SetValue(4, 220);   // effect mix
    // Comes after the last SetValue, as the builder asks for ApplyEffects to finish a drum's
    // effects.
    song.ApplyEffects(kick);

    // The clap: crossed echoes an eighth and a dotted eighth behind it.
    const int32_t eighth = 44100 * 60 / 104 / 2;
    CEffect& delay = song.SetEffect(clap, 0, "CDelay");
    // In samples at 44100 a second: 44100 * 60 / 104 is 25442 for a beat, halved to 12721, each
    // division rounding down. The 104 repeats the tempo set above, so a new tempo must be entered
    // in both places or the echoes drift off the beat.
    delay.SetValue(0, eighth);
    // 12721 * 3 / 2 = 19081 samples; multiplying first keeps the rounding small.
    delay.SetValue(1, eighth * 3 / 2);
    delay.SetValue(2, 110); // feedback
    delay.SetValue(3, 96);  // effect mix
    delay.SetValue(4, 1);   // crossed
    song.ApplyEffects(clap);

    // The hats: the closed one thinned by a high-pass, the open one darkened by a low-pass.
    CEffect& highPass = song.SetEffect(closedHat, 0, "CFilter");
    highPass.SetValue(0, 70);
    highPass.SetValue(1, 70);
    highPass.SetValue(2, 256);
    highPass.SetValue(3, 1); // stereo
    highPass.SetValue(4, 1); // high-pass
    song.ApplyEffects(closedHat);
    CEffect& lowPass = song.SetEffect(openHat, 0, "CFilter");
    lowPass.SetValue(0, 110);
    lowPass.SetValue(1, 96);
    lowPass.SetValue(2, 200);
    lowPass.SetValue(3, 1);
    // Value 4 picks the kind of filter: 0 here for low-pass, 1 on the closed hat for high-pass.
    lowPass.SetValue(4, 0);
    song.ApplyEffects(openHat);

    CPattern* funkA = song.AddPattern("Funk A", 4);
    song.SetLine(funkA, kick, "X.x. ..X. .xX. ....");
    // The accents on steps 4 and 12 are the backbeat; the plain hits on 3, 7, 9 and 15 stay quiet
    // because the drum's volume is only 58.
    song.SetLine(funkA, snare, "...x X..x .x.. X..x");
    song.SetLine(funkA, clap, ".... .... .... X...");
    song.SetLine(funkA, closedHat, "XxxX xxXx XxxX xx..");
    song.SetLine(funkA, openHat, ".... .... .... ..X.");

    CPattern* funkB = song.AddPattern("Funk B", 4);
    song.SetLine(funkB, kick, "X.x. ..X. ..X. .x..");
    song.SetLine(funkB, snare, ".x.x X..x ...x X.xx");
    song.SetLine(funkB, clap, ".... X... .... X...");
    song.SetLine(funkB, closedHat, "XxxX xx.. XxxX xxXx");
    song.SetLine(funkB, openHat, ".... ..X. .... ....");

    CPattern* percussion = song.AddPattern("Percussion", 4);
    song.SetLine(percussion, cowbell, "X.x. X.x. X.x. X.xx");
    song.SetLine(percussion, clave, "X..X ...X ..X. X...");

    CPattern* breakdown = song.AddPattern("Breakdown", 4);
    song.SetLine(breakdown, kick, "X... .... X... ....");
    song.SetLine(breakdown, clap, ".... X... .... X...");
    song.SetLine(breakdown, midTom, ".... ..x. .... x.X.");
    song.SetLine(breakdown, openHat, "..X. ..X. ..X. ..X.");

    CPattern* crashHit = song.AddPattern("Crash", 4);
    song.SetLine(crashHit, crash, "X... .... .... ....");

    song.Place(0, 0, funkA, 3);
    song.Place(0, 3, funkB);
    song.Place(0, 4, funkA, 3);
    song.Place(0, 7, funkB);
    song.Place(0, 8, breakdown);
    song.Place(0, 9, funkA, 2);
    song.Place(0, 11, funkB);
    // Bars 4 to 11, so the percussion carries on through the breakdown in bar 8.
    song.Place(1, 4, percussion, 8);
    // The crashes get a third track because the percussion already holds bars 4 and 9 of track 1.
    // With no envelope points there, the crash in bar 0 is not part of the groove's fade-in.
    song.Place(2, 0, crashHit);
    song.Place(2, 4, crashHit);
    song.Place(2, 9, crashHit);

    // The groove fades in over two bars and ducks through the breakdown.
    song.SetEnvelopePoint(0, 0, 0, 48);
    song.SetEnvelopePoint(0, 2, 0, 256);
    // Repeats the value of bar 2 to hold the level until here; without this point the dip would
    // start back at bar 2.
    song.SetEnvelopePoint(0, 8, 0, 256);
    song.SetEnvelopePoint(0, 8, 128, 150);
    song.SetEnvelopePoint(0, 9, 0, 256);
    // The percussion swells in, then fades away over the last two bars.
    song.SetEnvelopePoint(1, 4, 0, 0);
    song.SetEnvelopePoint(1, 6, 0, 220);
    // Holds 220 from bar 6, so that the fade begins only at bar 10.
    song.SetEnvelopePoint(1, 10, 0, 220);
    // Position 255 lies late in bar 11, the last bar, so the fade uses both bars.
    song.SetEnvelopePoint(1, 11, 255, 16);
    song.SetTrackMix(1, 128, 150);
    song.SelectAll(true);
    song.Save(path);
}
