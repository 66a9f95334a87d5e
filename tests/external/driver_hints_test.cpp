// The driver's hints on standard error: each slip the engine takes without a word, or reports one
// command later, is named on the line that makes it, the replies stay as they are and the exit
// status does not change; --quiet turns the hints off, and no example script draws one it does not
// mark (nor any other word on standard error).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "driver_run_support.hpp"

namespace {

#ifdef TONQUILL_RUNNER_PATH

using tonquill::testing::fileLines;
using tonquill::testing::quoted;
using tonquill::testing::runLines;
using tonquill::testing::runner;
using tonquill::testing::ScratchFolder;
using tonquill::testing::sourcePath;

constexpr char kNewProject[] =
    R"(document_command {"schemaVersion":1,"transactionId":"new-1","command":{"type":"restore_project_snapshot","documentState":{"schemaVersion":15,"key":{"root":"C","mode":"major","minorScaleType":"natural","transposeOffset":0,"autoKey":false},"progression":{"input":"","slots":[]},"progressionLog":[],"voicing":{"defaultStyle":"closed","autoVoiceLeading":false,"allowBassChanges":false,"dropBass":false},"rhythm":{"pattern":"quarter","shift":0,"retriggerOnBlock":false,"legato":false,"swing":{"mode":"swing16","amount":0}},"gesture":{"newChordVelocity":100,"newChordAttack":{},"newChordAttackOrders":[]},"bassSplit":{"mode":"migrate","target":"off"},"clipSync":{}}}})";

// The outcome of one driver run: its exit status, the reply lines from standard output and the
// lines it wrote to standard error.
struct DriverRun {
    // Starts at -1, which no check accepts, so a status that is not filled in fails every
    // comparison with 0.
    int status = -1;
    std::vector<std::string> out;
    std::vector<std::string> err;
};

// Writes the script into the folder, runs the driver on it with `options` and returns what came
// back. Every call uses the same two file names in the folder, script.txt and stderr.txt.
DriverRun play(ScratchFolder const& folder, std::string const& options, std::string const& script) {
    std::string const file = folder.write("script.txt", script);
    std::string const errors = folder.path() + "/stderr.txt";
    DriverRun run;
    // runLines returns the standard output lines and fills in the status. Standard error is sent
    // by the shell's 2> into a file, which is read back once the run ends.
    run.out = runLines(runner() + " " + options + " " + quoted(file) + " 2>" + quoted(errors), run.status);
    run.err = fileLines(errors);
    return run;
}

// Each friction: a line the engine answers as if nothing were wrong (or fails one command later),
// and the hint the driver now gives on that line.
TEST(DriverHints, EachSlipIsNamedOnItsLine) {
    // One folder serves every row; play uses the same file names row after row.
    ScratchFolder const folder;
    ASSERT_FALSE(folder.path().empty());
    struct Case {
        std::string script;
        std::vector<std::string> hints;  // texts of the hint lines, in order
    };
    // Each hint fragment list is in the order the driver gives its hints, which need not follow
    // the order of members in the line. The diatonic row, for example, names voicingStyle before
    // diatonicExtension. A fragment may leave out the "line N: hint:" prefix because it is
    // searched for anywhere in its stderr line. A row with an empty list demands an empty standard
    // error.
    Case const cases[] = {
        {R"(generate_voicing {"chord": "Cmaj7", "style": "closed", "invertion": 1})",
         {R"(line 1: hint: generate_voicing has no member "invertion"; did you mean "inversion"?)"}},
        {R"(generate_progression {"key": {"root": "C", "mode": "major"}, "slots": [{"chord": "Dm7", "style": "closed"}, {"chord": "G7", "styel": "closed"}], "autoVoiceLead": true})",
         {R"(generate_progression has no member "autoVoiceLead"; did you mean "auto_voice_lead"?)",
          R"(generate_progression slot 2 has no member "styel"; did you mean "style"?)"}},
        {R"(get_diatonic_chords {"root": "C", "mode": "dorian"})",
         {R"(get_diatonic_chords "mode": "dorian" is none of "major", "minor" (read as "major"))"}},
        {R"({"type": "get_diatonic_chords", "root": "C", "mode": "major", "diatonicExtension": 13, "voicingStyle": "drop3"})",
         {R"("voicingStyle": "drop3" is none of "closed", "shell")", R"("diatonicExtension": 13 is none of "3", "7", "9" (read as 7))"}},
        {R"(get_suggestions {"root": "C", "mode": "major", "prevChords": ["C", "Amm7", "V7"], "currentChord": "H"})",
         {R"(get_suggestions prevChords entry 2 "Amm7" is no chord symbol; it is left out)",
          R"(get_suggestions prevChords entry 3 "V7" is no chord symbol (Roman numerals are output only: the replies give them, requests take chord symbols); it is left out)",
          R"(get_suggestions currentChord "H" is no chord symbol)"}},
        {R"(generate_local_progression {"genre": "Jazz", "length": 4, "key": {"root": "C", "mod": "major"}})",
         {R"(generate_local_progression "genre": "Jazz" is none of "Pop + EDM", "Rock")",
          R"(generate_local_progression key has no member "mod"; did you mean "mode"?)"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"r-1","baseRevision":0,"command":{"type":"set_rhythm","rhythm":{"pattern":"my-groove","customPattern":null,"presetId":null,"shift":0,"retriggerOnBlock":false,"legato":false,"swing":{"mode":"swing16","amount":0}}}})",
         {R"(line 2: hint: document_command set_rhythm rhythm pattern "my-groove" is neither built in nor "custom")"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"e-1","baseRevision":0,"command":{"type":"apply_slot_edits","edits":[{"type":"chord","slotId":"s0","chord":"G7"},{"type":"cord","slotIds":["s0"]}]}})",
         {R"(slot edit "chord" has no member "chord" (it reads: slotId, symbol))",
          R"(apply_slot_edits has no slot edit "cord"; did you mean "chord"?)"}},
        {R"(rhythm_preset_request {"transactionId": "p-1", "action": "create", "name": "Push", "lengthSteps": 8, "events": [{"offset": 0, "duration": 2, "part": "mid", "velocity": 90}]})",
         {R"(rhythm_preset_request "create" event "part": "mid" is none of "bass", "middle", "top")"}},
        {R"(set_user_setting {"transactionId": "s-1", "key": "themes", "value": "arctic"})",
         {R"(set_user_setting has no setting "themes"; did you mean "theme"?)"}},
        {R"(render_performance {"request_id": "r-1", "operation": "phrase", "documentRevision": 0, "bassDisposition": "none", "revision": 0})",
         {R"(render_performance "phrase" has no member "revision" (it reads: operation, documentRevision, bassDisposition, responseTarget))"}},
        // A value the document stores but cannot use: the hint says what fails next.
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"v-1","baseRevision":0,"command":{"type":"set_voicing_policy","voicing":{"defaultStyle":"Kenny Barron","autoVoiceLeading":true,"allowBassChanges":false,"dropBass":false}}})",
         {R"(line 2: hint: document_command set_voicing_policy voicing "defaultStyle": "Kenny Barron" is none of "closed", "shell", "anthem", "split", "guide-color", "kenny-barron"; did you mean "kenny-barron"? (it is stored; then only a change that makes a new chord slot fails, with "auto_voice_lead could not parse one or more slots", and its chords are not applied: apply_generated_progression, or a text entry (replace_progression_text) with a chord that keeps no slot there))"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"r-1","baseRevision":0,"command":{"type":"set_rhythm","rhythm":{"pattern":"bosa","customPattern":null,"presetId":null,"shift":0,"retriggerOnBlock":false,"legato":false,"swing":{"mode":"swing4","amount":150}}}})",
         {R"(rhythm pattern "bosa" is neither built in nor "custom"; did you mean "bossa"?; it is stored, but the document cannot be played with it: a change of a document with chords, this one or the next, fails with "Trigger rhythm preset could not be resolved")",
          R"(rhythm swing "mode": "swing4" is none of "swing8", "swing16")",
          R"(rhythm swing "amount": 150 is outside 0 to 100; it is stored and rendered as is: the off-beat plays at 0.75 of each swing unit)"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"k-1","baseRevision":0,"command":{"type":"set_key","key":{"root":"C","mode":"lydian","minorScaleType":"harmonic","transposeOffset":0,"autoKey":false}}})",
         {R"(set_key key "mode": "lydian" is none of "major", "minor" (it is stored, but the document reads it as "major")",
          R"(set_key key "minorScaleType": "harmonic" is none of "natural", "melodic" (it is stored, but the document reads it as "natural"))"}},
        // Answered with a bare failure: the hint names the cause.
        {R"(generate_voicing {"chord": "C", "style": "closed", "octave": "3", "drop_bass": 1})",
         {R"(generate_voicing "octave": "3" is a string, but it is read as a number; the request fails with "Request handling failed")",
          R"(generate_voicing "drop_bass": 1 is a number, but it is read as true or false)"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"k-2","command":{"type":"set_key","key":{"root":"D","mode":"major","minorScaleType":"natural","transposeOffset":0,"autoKey":false}}})",
         {R"(document_command set_key has no "baseRevision": a change names the revision it starts from)"}},
        {R"(document_command {"schemaVersion":1,"transactionId":"k-3","baseRevision":"0","command":{"type":"transpose_progression","semitones":2}})",
         {R"(document_command transpose_progression "baseRevision": "0" is no whole number of 0 or more; the command is refused with "transpose_progression fields are invalid")"}},
        {R"(document_command {"schemaVersion":1,"transactionId":"v-2","baseRevision":0,"command":{"type":"get_document_view"}})",
         {R"(document_command get_document_view takes no "baseRevision")"}},
        {R"(generate_voicing {"chord": "V7", "style": "closed"})",
         {R"(generate_voicing "chord": "V7" is a Roman numeral; Roman numerals are output only)"}},
        {R"(generate_progression {"key": {"root": "C", "mode": "major"}, "slots": [{"chord": "ii7", "style": "closed"}, {"chord": "bVII", "style": "closed"}]})",
         {R"(generate_progression slot 1 "chord": "ii7" is a Roman numeral)", R"(generate_progression slot 2 "chord": "bVII" is a Roman numeral)"}},
        // A progression text: each word that is a Roman numeral or another spelling of a rest.
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"t-1","baseRevision":0,"command":{"type":"replace_progression_text","text":"ii7 V7 Imaj7"}})",
         {R"(line 2: hint: document_command replace_progression_text "text": "ii7" is a Roman numeral; Roman numerals are output only)",
          R"(line 2: hint: document_command replace_progression_text "text": "V7" is a Roman numeral)",
          R"(line 2: hint: document_command replace_progression_text "text": "Imaj7" is a Roman numeral)"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"t-2","baseRevision":0,"command":{"type":"replace_progression_text","text":"C | Am | N.C. | G7"}})",
         {R"(line 2: hint: document_command replace_progression_text "text": "N.C." is no chord; a rest is `r`)"}},
        // Near misses: a style by the name the page shows, a key root with a Unicode flat.
        {R"(generate_voicing {"chord": "Bb7", "style": "Open"})",
         {R"(generate_voicing "style": "Open" is none of "closed", "shell", "anthem", "split", "guide-color", "kenny-barron"; did you mean "kenny-barron"?)"}},
        {std::string(kNewProject) + "\n" +
             "document_command {\"schemaVersion\":1,\"transactionId\":\"k-4\",\"baseRevision\":0,\"command\":{\"type\":\"set_key\",\"key\":{\"root\":\"B\u266D\",\"mode\":\"major\",\"minorScaleType\":\"natural\",\"transposeOffset\":0,\"autoKey\":false}}}",
         {"line 2: hint: document_command set_key key \"root\": \"B\u266D\" has an accidental sign the engine does not read; write Bb",
          "line 2: hint: document_command set_key key \"root\": \"B\u266D\" is stored as sent on a project without chords, and "
          "then every text entry fails with \"Document key root is invalid\""}},
        // A chord whose root or bass is written with a Unicode accidental, on each route that reads
        // chord symbols; a sign after the quality ("C7♭9") is read and draws nothing.
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"t-3","baseRevision":0,"command":{"type":"replace_progression_text","text":"C B♭7 | F♯m7 C7♭9"}})",
         {R"(line 2: hint: document_command replace_progression_text "text": "B♭7" has an accidental sign the engine does not read; write Bb7)",
          R"(line 2: hint: document_command replace_progression_text "text": "F♯m7" has an accidental sign the engine does not read; write F#m7)"}},
        {R"(generate_voicing {"chord": "B♭7", "style": "closed"})",
         {R"(generate_voicing "chord": "B♭7" has an accidental sign the engine does not read; write Bb7)"}},
        {R"(parse_chord {"chord": "F♯m7/C♯"})",
         {R"(parse_chord "chord": "F♯m7/C♯" has an accidental sign the engine does not read; write F#m7/C#)"}},
        {R"(get_suggestions {"root": "C", "mode": "major", "prevChords": ["C7♭9", "B♭7"], "currentChord": "E♭maj7"})",
         {R"(get_suggestions prevChords entry 2 "B♭7" has an accidental sign the engine does not read, so it is left out; write Bb7)",
          R"(get_suggestions currentChord "E♭maj7" has an accidental sign the engine does not read, so it is read as none; write Ebmaj7)"}},
        {R"(generate_progression {"key": {"root": "C", "mode": "major"}, "slots": [{"chord": "B♭7", "style": "closed"}]})",
         {R"(generate_progression slot 1 "chord": "B♭7" has an accidental sign the engine does not read; write Bb7)"}},
        {R"(generate_voicing {"chord": "C7♭9", "style": "closed"})", {}},
        {R"(apply_modifiers {"chord": "C7", "modifiers": [], "bass": "B♭"})",
         {R"(line 1: hint: apply_modifiers "bass": "B♭" has an accidental sign the engine does not read; write Bb)"}},
        // One hint per distinct slip, with its count.
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"t-4","baseRevision":0,"command":{"type":"replace_progression_text","text":"B♭7 E♭ | B♭7 E♭ | B♭7"}})",
         {R"(line 2: hint: document_command replace_progression_text "text": "B♭7" has an accidental sign the engine does not read; write Bb7 (3 times))",
          R"(line 2: hint: document_command replace_progression_text "text": "E♭" has an accidental sign the engine does not read; write Eb (2 times))"}},
        {R"(parse_chord {"chord": "C7♭9"})", {}},
        // A slot is a chord to voice: a rest in any spelling fails it.
        {R"(generate_progression {"key": {"root": "C", "mode": "major"}, "slots": [{"chord": "C", "style": "closed"}, {"chord": "N.C.", "style": "closed"}, {"chord": "r", "style": "closed"}]})",
         {R"(generate_progression slot 2 "chord": "N.C." is no chord; a slot takes a chord symbol and has no rest (a rest is `r` in a progression text only): leave the slot out)",
          R"(generate_progression slot 3 "chord": "r" is no chord; a slot takes a chord symbol and has no rest)"}},
        {R"(parse_chord {"chord": "N.C."})",
         {R"(parse_chord "chord": "N.C." is no chord; parse_chord takes a chord symbol and has no rest (a rest is `r` in a progression text only))"}},
        // A blank before a symbol whose root is read from the text as sent, where it changes the answer.
        {R"(parse_chord {"chord": " Bb7"})",
         {R"(line 1: hint: parse_chord "chord": " Bb7": drop the blank before Bb7: the root's name is read from the text as sent, and with the blank the reply names the root A# (Bb without it))"}},
        {R"(parse_chord {"chord": "\tBb7/Ab"})",
         {R"(Bb7/Ab": drop the blank before Bb7/Ab: the root's name is read from the text as sent, and with the blank the reply names the root A# and the bass G# (Bb and Ab without it))"}},
        {R"(generate_local_progression {"genre": "Rock", "length": 4, "key": {"root": "C", "mode": "major"}, "lockContext": {"sourceKey": {"root": "C", "mode": "major"}, "slots": [{"index": 1, "type": "chord", "symbol": " Db"}]}})",
         {R"(generate_local_progression lockContext slots entry 1 "symbol": " Db": drop the blank before Db: a locked chord's root is read from the text as sent, and with the blank the request is refused with "Locked chord root placement could not be resolved")"}},
        {R"(generate_local_progression {"genre": "Rock", "length": 4, "key": {"root": "C", "mode": "major"}, "lockContext": {"sourceKey": {"root": " C", "mode": "major"}, "slots": [{"index": 1, "type": "chord", "symbol": "Db"}]}})",
         {R"(generate_local_progression lockContext sourceKey "root": " C": drop the blank before C: the key's root is read from the text as sent, and with the blank the request is refused with "Invalid lock source key")"}},
        // A blank inside a symbol, full-width characters, a padded or rest bass note.
        {R"(parse_chord {"chord": "C maj7"})", {R"(line 1: hint: parse_chord "chord": "C maj7" has a blank inside; write Cmaj7)"}},
        {R"(generate_voicing {"chord": "Ｆ", "style": "closed"})",
         {R"(generate_voicing "chord": "Ｆ" has full-width characters the engine does not read; write F)"}},
        {R"(get_suggestions {"root": "C", "prevChords": ["C", "Bｂ7", "Db /F"]})",
         {R"(get_suggestions prevChords entry 2 "Bｂ7" has full-width characters the engine does not read, so it is left out; write Bb7)",
          R"(get_suggestions prevChords entry 3 "Db /F" has a blank inside, so it is left out; write Db/F)"}},
        {std::string(kNewProject) + "\n" +
             R"(document_command {"schemaVersion":1,"transactionId":"t-5","baseRevision":0,"command":{"type":"replace_progression_text","text":"Dm7 G7 C maj7"}})",
         {R"(line 2: hint: document_command replace_progression_text "text": "maj7" is no chord: the blank before it splits "C maj7" in two; write Cmaj7)"}},
        {R"(apply_modifiers {"chord": "C7", "modifiers": [], "bass": " Bb"})",
         {R"(apply_modifiers "bass": " Bb": the bass is read as sent, blanks and all, and fails with "Invalid bass"; write Bb)"}},
        {R"(apply_modifiers {"chord": "C7", "modifiers": [], "bass": "N.C."})",
         {R"(apply_modifiers "bass": "N.C." is no note name and fails with "Invalid bass"; for a chord without a slash bass, leave "bass" out)"}},
        // A member the request does not read is named once, whatever its value.
        {R"(generate_voicing {"chord": "C", "style": "closed", "mode": "dorian"})",
         {R"(generate_voicing has no member "mode" (it reads: chord, style, octave, inversion, drop_bass, octave_shift, semitone_transpose))"}},
        // Right as written: no hint, whatever the form.
        {R"({"type": "generate_voicing", "payload": {"chord": "C", "style": "pop", "octave": 3}, "request_id": "w-1"})", {}},
        {R"(fromJweb get_suggestions {"key": {"root": "A", "mode": "minor"}, "prevChords": [{"symbol": "Am"}, "Dm7"]})", {}},
        {R"(generate_local_progression {"genre": "jazz neo-soul", "length": 4, "key": {"root": "C", "mode": "major"}})", {}},
        {R"(generate_voicing {"chord": "Bb7", "style": "kenny-barron", "octave": 3, "drop_bass": true})", {}},
        {R"(document_command {"schemaVersion":1,"transactionId":"s-2","command":{"type":"get_document_view"}})", {}},
        // Blanks that change no answer: after a symbol, or before one whose names do not depend on them.
        {R"(parse_chord {"chord": "Bb7/Ab "})", {}},
        {R"(parse_chord {"chord": " C7/E"})", {}},
        {R"(parse_chord {"chord": " Bbm7b5"})", {}},  // diminished: named with flats either way
        {R"(generate_voicing {"chord": " Bb7", "style": "closed"})", {}},
        {R"(generate_local_progression {"genre": "Rock", "length": 4, "key": {"root": "C", "mode": "major"}, "lockContext": {"sourceKey": {"root": "A ", "mode": "minor", "minorScaleType": "melodic"}, "slots": [{"index": 1, "type": "chord", "symbol": "Db "}]}})",
         {}},
        {R"(apply_modifiers {"chord": "C7", "modifiers": [], "bass": ""})", {}},
        {R"(apply_modifiers {"chord": "C7", "modifiers": [], "bass": "Bb"})", {}},
    };
    // Every row is played twice in the same folder: first with hints on, then with --quiet.
    for (Case const& c : cases) {
        // A newline is appended so the script's last line ends like any other.
        DriverRun const run = play(folder, "", c.script + "\n");
        EXPECT_EQ(run.status, 0) << c.script;
        EXPECT_FALSE(run.out.empty()) << c.script;  // played and answered
        // A count mismatch stops the test at the first failing row, before the loop indexes
        // run.err by c.hints. The first stderr line is printed to show what was drawn instead.
        ASSERT_EQ(run.err.size(), c.hints.size()) << c.script << "\n" << (run.err.empty() ? "" : run.err[0]);
        for (std::size_t i = 0; i < c.hints.size(); ++i) {
            // rfind(prefix, 0) == 0 is a starts-with test: each stderr line must begin with the
            // driver's name and a script line number.
            EXPECT_EQ(run.err[i].rfind("tonquill-run: line ", 0), 0u) << run.err[i];
            // The fragment may sit anywhere in the line, so a row can leave out the prefix or a
            // long tail.
            EXPECT_NE(run.err[i].find(c.hints[i]), std::string::npos) << run.err[i];
        }
        // The replies are the same with and without hints.
        DriverRun const quiet = play(folder, "--quiet", c.script + "\n");
        // With --quiet, standard error stays empty whether or not the row draws hints.
        EXPECT_TRUE(quiet.err.empty()) << c.script;
        EXPECT_EQ(quiet.status, 0);
        // Between the two runs only the number of reply lines is compared, not their texts.
        EXPECT_EQ(quiet.out.size(), run.out.size()) << c.script;
    }
}

// A script line that is marked as failing on purpose may draw a hint, and one marked "# expect
// hint: TEXT" (among the comments right above it) must draw a hint holding TEXT; no other example
// line draws one.
TEST(DriverHints, NoExampleLineDrawsAHint) {
    // The scripts judged: the two top-level examples, and every .txt directly in
    // examples/reference, since directory_iterator does not go into subfolders.
    std::vector<std::string> scripts{sourcePath("examples/session.txt"), sourcePath("examples/requests.jsonl")};
    for (auto const& entry : std::filesystem::directory_iterator(sourcePath("examples/reference"))) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path().string());
    }
    // Holds only the standard error file, which each script's run writes in turn.
    ScratchFolder const folder;
    // Counts the "# expect hint" marks over all scripts, for the check at the end.
    std::size_t hintedExamples = 0;
    for (std::string const& script : scripts) {
        std::vector<std::string> const lines = fileLines(script);
        std::set<std::size_t> marked;                        // line numbers after "# expect error" or "# expect any"
        std::vector<std::pair<std::size_t, std::string>> hinted;  // line numbers after "# expect hint: TEXT", and TEXT
        // i counts from 0, so the script line number a hint names is i + 1. Blank lines and
        // comment lines are passed over as lines that are not played.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty() || lines[i][0] == '#') continue;
            // Walks up through the block of comment lines right above line i. It stops at a blank
            // line, at a line that is no comment or at the top of the file, and the above > 0 test
            // keeps lines[above - 1] in range. A mark with a blank line before the command does
            // not count. For example, "# expect hint: styel" at index 3 above a command at index 4
            // records (5, "styel").
            for (std::size_t above = i; above > 0 && !lines[above - 1].empty() && lines[above - 1][0] == '#'; --above) {
                std::string const& comment = lines[above - 1];
                // "# expect error" is matched as a prefix, so any text may follow it, while "#
                // expect any" must be the whole line.
                if (comment.rfind("# expect error", 0) == 0 || comment == "# expect any") marked.insert(i + 1);
                // 15 is the length of "# expect hint: ", so the stored text is what follows it.
                if (comment.rfind("# expect hint: ", 0) == 0) hinted.emplace_back(i + 1, comment.substr(15));
            }
        }
        hintedExamples += hinted.size();
        std::string const errors = folder.path() + "/stderr.txt";
        int status = -1;
        // Replies go to /dev/null; only standard error and the exit status are judged.
        runLines(runner() + " " + quoted(script) + " >/dev/null 2>" + quoted(errors), status);
        EXPECT_EQ(status, 0) << script;
        std::vector<std::string> const err = fileLines(errors);
        // Each stderr line must be a hint, and its line must carry a mark.
        for (std::string const& line : err) {
            // Nothing else: a clipboard tool missing from PATH is not started, so no shell says so.
            if (line.find(": hint: ") == std::string::npos) {
                // A line that is no hint fails the test, and the loop goes on to the next line.
                ADD_FAILURE() << script << ": " << line;
                continue;
            }
            // The number is read from the digits after the first "line ", which comes in the
            // driver's "tonquill-run: line N:" prefix. A line without "line " gets 0, which
            // matches no script line, since they count from 1.
            std::size_t const at = line.find("line ");
            std::size_t const number = at == std::string::npos ? 0 : std::stoul(line.substr(at + 5));
            // Whether any "# expect hint" mark sits on the same script line, whatever its text.
            bool const expected = std::any_of(hinted.begin(), hinted.end(), [&](auto const& hint) { return hint.first == number; });
            // A hint is allowed only on a line with a hint mark or one marked as failing on
            // purpose.
            EXPECT_TRUE(expected || marked.count(number) == 1) << script << ": " << line;
        }
        // The other way round: each hint mark needs a stderr line with that line's exact prefix
        // that also holds the mark's text. A matching hint on some other line does not count.
        for (auto const& hint : hinted) {
            std::string const prefix = "tonquill-run: line " + std::to_string(hint.first) + ": hint: ";
            EXPECT_TRUE(std::any_of(err.begin(), err.end(), [&](std::string const& line) {
                return line.rfind(prefix, 0) == 0 && line.find(hint.second) != std::string::npos;
            })) << script << " line " << hint.first << ": no hint holding " << hint.second;
        }
    }
    // At least one hint mark must exist across the examples, so the check just above runs on
    // something.
    EXPECT_GE(hintedExamples, 1u);
}

#endif

}  // namespace
