#pragma once
// The Start button's statements, by the numbers its error report shows ("at line 172"): one
// name for each place of the run that a failure can be reported at.

namespace tonalith {

enum class RunLine {
    CheckNotRunning = 100,    // a run in progress: return at once
    MarkRunning = 102,        // the busy flag set
    TakePlan = 104,           // the list, the output choice and the voice; an empty list stops here
    CheckOutputFolder = 106,  // the output folder exists and takes files
    ShowBusy = 108,
    FindEncoder = 110,
    MakeRunFolder = 112,
    // For each workbook:
    ResetSteps = 116,
    SetFileIndex = 118,
    ClearLeftovers = 120,  // the WAV and the sheet starts of the workbook before
    ShowBusyAgain = 122,
    ShowShare = 124,
    NameWorkbook = 126,
    TickReading = 130,
    CaptionReading = 132,
    NameWorkbookAgain = 136,
    Extract = 140,
    OutputPath = 146,
    TickCutting = 156,
    CaptionCutting = 158,
    Cut = 162,
    // For each chunk:
    TickSpeaking = 166,
    CaptionSpeaking = 168,
    ClearChunkWav = 170,
    Speak = 172,
    TickSpoken = 176,
    CaptionSpoken = 178,
    EncodeOnlyChunk = 184,  // also the tag and the MP3 of a workbook of one chunk
    EncodeChunk = 186,
    DeleteChunkWav = 188,
    // The workbook's parts:
    TickJoining = 192,
    CaptionJoining = 194,
    TickJoin = 202,
    CaptionJoin = 204,
    WriteTag = 216,  // the tag of a workbook of several chunks
    Join = 220,
    DeletePart = 226,
    // The end:
    ShowIdle = 232,
    EmptyBar = 234,
    ResetCaption = 236,
    Finish = 242,  // the closing message
    RemoveRunFolder = 244,
    NoFolder = 246,
    NoFiles = 248,
    MarkIdle = 250,
};

}  // namespace tonalith
