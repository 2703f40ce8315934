// Every fixed text the tool shows, in Japanese and in English, in UTF-8; the
// console encodes them. Format strings of the original are split where a
// file name is inserted: "%-12.12sをオープンします。\n" is a 12-column name
// field followed by kOpening. The English texts are plain ASCII.
#pragma once

#include <span>
#include <string_view>

namespace korvex::msg {

// The language of the run's texts, chosen once at start (language.h).
enum class Language { Japanese, English };
// Stores the choice in one variable for the whole process, with no lock, so it belongs before the
// first text is shown and before other threads read texts. It affects later conversions only: a
// Detail made by Detail::reason already holds a copy of its text in the language of that moment,
// and a string_view taken earlier still points at the old text. Switching in the middle of a line
// built from pieces would therefore mix the two languages.
void set_language(Language language);
// Read again at each conversion of a Message to a string_view, with nothing cached, which is why
// one call to set_language is enough for all the texts. Until that call it returns Japanese, the
// starting value in messages.cpp, so an error reported earlier in the run appears in Japanese
// whatever the environment asks for.
Language language();

// One text in both languages; it reads as the run's language.
struct Message {
  // Comes first because the table's rows are turned into Message values by position: exchanging
  // the two members would still compile and silently swap the languages. In the table's messages
  // both views refer to string literals, which last as long as the program, so copies of a Message
  // and views taken from it do not dangle. Sizes count UTF-8 bytes, not characters or columns:
  // "理由: " is 8 bytes long, 3 for each of the two kanji and 2 for the colon and the space.
  std::string_view japanese;
  // Has to fit the same place in the output as the Japanese text, because callers join pieces in
  // one fixed order for both languages. That is why kOpening starts with a space here, where the
  // Japanese starts with a particle directly behind the file name, and why the words around an
  // inserted name may sit on different sides: kOptionOf and kOptionOfEnd are " (an option of " and
  // ")" in English, but " (" and " のオプション)" in Japanese.
  std::string_view english;
  // Picks a language without reading or changing the run's choice, so both texts of a message can
  // be looked at side by side, for example when walking all_texts. Whatever is not English gives
  // the Japanese text; a third enumerator would compile and read as Japanese until this expression
  // and the table's rows had a place for it.
  std::string_view in(Language chosen) const { return chosen == Language::English ? english : japanese; }
  // Being implicit, it lets a message stand wherever a string_view is expected:
  // console.text(msg::kDone), Detail::reason(msg::kReason) or the returns in error_message. The
  // language is settled at that moment. A variable declared with auto, or a deduced template
  // parameter, stays a Message and keeps both texts, so name std::string_view as the type where
  // the chosen text is wanted. The view does not refer to the Message itself, so it stays valid
  // after a temporary copy is gone.
  operator std::string_view() const { return in(language()); }  // NOLINT: reads as the run's text
};

// The single table behind the constants and all_texts: X is a macro applied to each row's name,
// Japanese text and English text, so a new row reaches both. Every row but the last needs a
// backslash as the final character of its line. Do not put a // comment between rows, since lines
// are joined before comments are removed and it would swallow the rest. Texts that end a line
// carry their own \n; pieces do not. kErrOpen has none because print_detail still adds the colon,
// the detail and the newline behind it.
#define KORVEX_MESSAGES(X) \
  X(kBannerName, "Korvex 'KORVEX.EXE' ver.", \
    "Korvex 'KORVEX.EXE' ver.") \
  X(kBannerVersion, "1.0b\n", \
    "1.0b\n") \
  X(kBannerCredit, "Copyright (C) 1995 The Korvex Authors", \
    "Copyright (C) 1995 The Korvex Authors") \
  X(kBannerDate, ",97/02/18\n", \
    ",97/02/18\n") \
  X(kUsage1, "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n", \
    "\n\033[36musage\033[37m : KORVEX {command} {Filename}\n") \
  X(kUsage2, "command L\tLink\t\t\t(.LFI/.LZI)\n", \
    "command L\tLink\t\t\t(.LFI/.LZI)\n") \
  X(kUsage3, \
    "\tI\tInformaition\t\t(.PZI)\n\tU\tUnlink .PZI -> .PC8\t(.PZI)\n\tUF\tUnlink .PZI -> .FPV\t(.PZI)\n\tC\tConvert .P86 -> .PZI\t(.P86)\n\tCZ\tConvert .PZI -> .P86\t(.PZI)\n", \
    "\tI\tInformation\t\t(.PZI)\n\tU\tUnlink .PZI -> .PC8\t(.PZI)\n\tUF\tUnlink .PZI -> .FPV\t(.PZI)\n\tC\tConvert .P86 -> .PZI\t(.P86)\n\tCZ\tConvert .PZI -> .P86\t(.PZI)\n") \
  X(kNoWorkMemory, "ワークメモリが確保できません。\n", \
    "Cannot allocate the work memory.\n") \
  X(kStdoutFailed, "標準出力に書き込めません: ", \
    "standard output: ") \
  X(kNoSpace, "デバイスに空きがありません", \
    "No space left on device") \
  X(kFileTooLarge, "ファイルが大きすぎます", \
    "File too large") \
  X(kBadDescriptor, "ファイル記述子が正しくありません", \
    "Bad file descriptor") \
  X(kBrokenPipe, "パイプが閉じられています", \
    "Broken pipe") \
  X(kIoError, "入出力エラーです", \
    "Input/output error") \
  X(kReason, "理由: ", \
    "reason: ") \
  X(kReasonDenied, "アクセスが許可されていません", \
    "permission denied") \
  X(kReasonFolder, "フォルダーです", \
    "it is a folder") \
  X(kReasonNotPlain, "ふつうのファイルではありません (FIFO かデバイスです)", \
    "it is no plain file (a FIFO or a device)") \
  X(kReasonReadOnly, "読み出し専用のファイルシステムです", \
    "the file system is read-only") \
  X(kHintMpegBreaksOff, "MPEG のフレームがファイルの途中で途切れています。そこから先は読めません。", \
    "its MPEG frames break off before the end of the file: the rest cannot be read") \
  X(kHintTrimmedToNothing, "音がありません (すべて無音です)。--trim では何も残りません。", \
    "it is silence throughout: --trim leaves nothing of it") \
  X(kReasonNoFolder, "出力先のフォルダーがありません", \
    "its folder does not exist") \
  X(kReasonNotAFolder, "パスの途中にフォルダーでないファイルがあります", \
    "a part of its path is a file, not a folder") \
  X(kReasonFolderLocked, "フォルダーが追記のみか変更不可に設定されています", \
    "the folder is append-only or immutable") \
  X(kReasonAclUnreadable, "置き換えるファイルの ACL が読めません", \
    "the ACL of the file it would replace cannot be read") \
  X(kLookedFor, "探した名前: ", \
    "looked for: ") \
  X(kInCurrentFolder, " (カレントフォルダー)", \
    " in the current folder") \
  X(kSearchPathUnset, " は設定されていないので、ほかのフォルダーは探していません)", \
    " is not set, so no other folder was searched)") \
  X(kUnknownCommand, "コマンドではありません: ", \
    "not a command: ") \
  X(kUnrecognizedOption, "認識できないオプションです: ", \
    "unrecognized option ") \
  X(kDoesNotTake, " では使えないオプションです: ", \
    " does not take ") \
  X(kOptionOf, " (", \
    " (an option of ") \
  X(kOptionOfEnd, " のオプション)", \
    ")") \
  X(kBadOptionValue, "オプションの値が正しくありません: ", \
    "a value the option does not take: ") \
  X(kHelpUsage, \
    "使い方: korvex コマンド ファイル [オプション...]\n8 ビット PCM のサンプルのバンク (.PZI, .P86) をリンク、一覧、分割、変換します。\n\nコマンド (大文字でも小文字でも。拡張子のないファイルにはコマンドの拡張子が付きます):\n", \
    "Usage: korvex COMMAND FILE [OPTION...]\nLinks, lists, splits and converts banks of 8-bit PCM samples (.PZI, .P86).\n\nCommands (either case; FILE without an extension gets the command's own):\n") \
  X(kHelpOptions, "\nオプション:\n", \
    "\nOptions:\n") \
  X(kHelpManual, "\nマニュアル: ", \
    "\nThe manual: ") \
  X(kSeeHelp, "コマンドとオプションの一覧: korvex --help\n", \
    "every command and option: korvex --help\n") \
  X(kHintIsP86, "これは .P86 バンクです。.PZI には korvex C で変換できます。", \
    "this is a .P86 bank: convert it to .PZI with korvex C") \
  X(kHintIsPzi, "これは .PZI バンクです。.P86 には korvex CZ で変換できます。", \
    "this is a .PZI bank: convert it to .P86 with korvex CZ") \
  X(kHintBankIsNoList, "これは .PZI バンクです。音色の一覧は korvex I で、サンプルへの分割は korvex U でできます。", \
    "this is a .PZI bank: list its tones with korvex I, split it into samples with korvex U") \
  X(kHintIsAudio, "これはオーディオファイルです。リストに ", \
    "this is an audio file: name it in a list (") \
  X(kHintIsAudioTail, " と書いて、korvex L でリンクできます。", \
    ") and link that with korvex L") \
  X(kHintIsPage, "これはバンクのページです。ブラウザーで開いてください。", \
    "this is a bank's page: open it in a browser") \
  X(kHintIsList, "これはリストです。バンクは korvex L でリンクできます。", \
    "this is a list: link a bank from it with korvex L") \
  X(kHintNotABank, ".PZI バンクではありません。.PZI バンクは 2336 バイトのヘッダーで始まります。", \
    "this is no .PZI bank: a .PZI bank begins with a header of 2336 bytes") \
  X(kHintCutBank, "バンクがヘッダーの途中で終わっています。切れたファイルです。", \
    "the bank ends inside its header: the file was cut short") \
  X(kHintNoBankLine, "# で始まる行がありません。最初の # の行がバンクの名前で、その後の # の行がサンプルです。", \
    "no line begins with #: the first such line names the bank, each further one a sample") \
  X(kHintEmptyList, "リストが空です。最初の行がバンクの名前です。", \
    "the list is empty: its first line names the bank") \
  X(kDone, "終了しました。\n", \
    "Done.\n") \
  X(kErrorPrefix, "\n\033[31mError:\033[37m", \
    "\n\033[31mError:\033[37m") \
  X(kWarningPrefix, "\033[33mWarning:\033[37m", \
    "\033[33mWarning:\033[37m") \
  X(kErrOpen, "ファイルオープンができません。", \
    "Cannot open the file.") \
  X(kErrRead, "ファイルが読み込めません。", \
    "Cannot read the file.") \
  X(kErrWrite, "ファイルが書き込めません。", \
    "Cannot write the file.") \
  X(kErrSameFile, "入力ファイルと同じファイルには出力できません。", \
    "Cannot write over a file this run reads or writes.") \
  X(kErrListSyntax, ".LZIの書式が間違っています。", \
    "The .LZI list has a syntax error.") \
  X(kErrBadPzi, ".PZIファイルが正しくありません。", \
    "The .PZI file is not valid.") \
  X(kErrBadP86, ".P86ファイルが正しくありません。", \
    "The .P86 file is not valid.") \
  X(kErrP86Overflow, ".P86のサイズをオーバーしてしまいます。", \
    "The tones do not fit in a .P86 bank.") \
  X(kErrAudio, "オーディオファイルが正しく読み込めません。", \
    "Cannot read the audio file.") \
  X(kErrAudioRate, "再生レートが 65535Hz をこえています。", \
    "The playback rate is above 65535 Hz.") \
  X(kHintNoMpeg, "この korvex の libsndfile には MP3 のデコーダーがありません。WAV か FLAC にしてからリンクしてください。", \
    "the libsndfile of this korvex has no MP3 decoder: make the file a WAV or FLAC first") \
  X(kAudioRateHint, "リストで再生レートを指定すると、そのレートに変換してリンクします。", \
    "Give the list a playback rate: the audio is converted to that rate as it is linked.") \
  X(kErrAudioResample, "オーディオファイルの再生レートを変換できません。", \
    "Cannot convert the audio file's playback rate.") \
  X(kErrNotABank, ".PZIでないファイルは上書きできません。", \
    "Will not write over a file that is not a .PZI bank.") \
  X(kErrNotText, "テキストファイルではありません。", \
    "This is not a text file.") \
  X(kErrNotAList, "リストファイルではありません。", \
    "This is not a list.") \
  X(kErrNoBankName, "バンクのファイル名がありません。", \
    "The list names no bank file.") \
  X(kOpening, "をオープンします。\n", \
    " opening\n") \
  X(kCreating, "を作成します。\n", \
    " creating\n") \
  X(kLinking, "をリンクします。\n", \
    " linking\n") \
  X(kPziNotPzi, ".PZIフォーマットではありません。", \
    "This is not a .PZI bank.") \
  X(kPziBadVersion, "このバージョンの.PZIは対応してません。", \
    "This version of .PZI is not supported.") \
  X(kP86NotP86, ".P86フォーマットではありません。", \
    "This is not a .P86 bank.") \
  X(kP86BadVersion, "このバージョンの.P86は対応してません。", \
    "This version of .P86 is not supported.") \
  X(kP86StartInHeader, "音色データの位置がヘッダーの中を指しています。", \
    "A tone's data start inside the header.") \
  X(kP86HighTonesDropped, "音色番号１２８～２５５は変換されません。", \
    "Tones 128 to 255 are not converted.") \
  X(kLziToneRange, "音色番号は０～１２７までです。", \
    "Tone numbers run from 0 to 127.") \
  X(kLziToneTwice, "音色番号が重複してます。", \
    "A tone number is given twice.") \
  X(kLziNoEquals, "'='がありません。", \
    "'=' is missing.") \
  X(kLziPcmForm, "PCM形式は /PN , /PP です。", \
    "The PCM form is /PN or /PP.") \
  X(kLziBadValue, "値が正しくありません。", \
    "A value is not valid.") \
  X(kLziBadRate, "再生レート指定が不正です。", \
    "The playback rate is not valid.") \
  X(kLziBadOption, "オプションが異常です。", \
    "Unknown option.") \
  X(kLziNoFileName, "ファイル名がありません。", \
    "The file name is missing.") \
  X(kLziNoLoopEnd, "ループ終了位置がありません。", \
    "The loop end is missing.") \
  X(kFpvRateUnsupported, ".FPV非対応の再生レート指定です。16.54kHzとして処理します。", \
    "An .FPV file has no code for this playback rate; 16.54 kHz is used.") \
  X(kFpvRateCodeUnknown, ".FPVの再生レート番号が不正です。16.54kHzとして処理します。", \
    "The .FPV playback rate code is not valid; 16.54 kHz is used.") \
  X(kFpvOver32k, "PCMの大きさが 32KB をこします。正常な .FPV ではなくなります。", \
    "The PCM data exceed 32 KB; the .FPV file will not be a regular one.") \
  X(kWavLoopOutside, "ループ位置が音色データの外にあります。ループなしで出力します。", \
    "The loop lies outside the tone's data; the file is written without a loop.") \
  X(kFieldRate, "再生レート", \
    "Playback rate") \
  X(kFieldLoopStart, "ループ開始位置", \
    "Loop start") \
  X(kFieldLoopEnd, "ループ終了位置", \
    "Loop end") \
  X(kWarnTextAfterNumber, "の値に数値でない文字が続いています。数値の部分だけを使います。", \
    ": text follows the number; only the number is used.") \
  X(kWarnRateWraps, "再生レートが 0Hz から 65535Hz の範囲外です。下位16ビットの ", \
    "The playback rate is outside 0 to 65535 Hz; its low 16 bits are used: ") \
  X(kWarnRateWrapsTail, "Hz として扱います。", \
    " Hz.") \
  X(kWarnRateZero, "再生レートが 0Hz です。この音色はないものとして扱われます。", \
    "The playback rate is 0 Hz; the tone will not exist.") \
  X(kWarnLoopOrder, "ループ開始位置がループ終了位置と同じか後ろにあります。", \
    "The loop start is at or after the loop end.") \
  X(kWarnLoopPastData, "ループ終了位置が音色データの外にあります。", \
    "The loop end lies past the tone's data.") \
  X(kWarnLoopStartOnly, "ループ終了位置がありません。ループ開始位置だけを設定します。", \
    "There is no loop end; only the loop start is set.") \
  X(kWarnLoopEndOnly, "ループ開始位置がありません。ループ終了位置だけを設定します。", \
    "There is no loop start; only the loop end is set.") \
  X(kWarnNumberOverflow, "の値が 32 ビットの範囲をこえています。", \
    ": the number has more than 32 bits.") \
  X(kWarnSampleTop, ".FPVヘッダーの先頭位置が 0 ではありません。音色の先頭位置がずれます。", \
    "The .FPV header's start is not 0; the tone's start moves by it.") \
  X(kWarnTonePastData, "音色データがバンクのデータの外にはみ出しています。", \
    "The tone runs past the bank's data.") \
  X(kWarnAudioLoopDropped, "オーディオファイルのループが音色データの外にあります。ループなしでリンクします。", \
    "The audio file's loop lies outside the tone's data; linked without a loop.") \
  X(kWarnOctavesLeftOut, "オーディオファイルには複数のオクターブがあります。最後の、いちばん長いオクターブだけをリンクします。除いたオクターブ: ", \
    "The audio file holds several octaves; only the last, longest one is linked. Octaves left out: ") \
  X(kWarnSamplesLeftOut, "オーディオファイルには複数のサンプルがあります。最初のサンプルだけをリンクします。除いたサンプルの数: ", \
    "The audio file holds several samples; only the first is linked. Samples left out: ") \
  X(kWarnPingPongLoop, "オーディオファイルのループは往復ループです。順方向のループとしてリンクします。", \
    "The audio file's loop plays back and forth; it is linked as a forward loop.") \
  X(kWarnClipped, " 個のサンプルが最大の振幅をこえていたので、8 ビットの端の値に切り詰めました。", \
    " samples lay beyond full scale and were clipped to it in 8 bits.") \
  X(kWarnLoopPitch, "ループの長さを整数に丸めたため、ループの音の高さが ", \
    "The loop's length is rounded to whole samples, so its pitch is off by ") \
  X(kWarnLoopPitchRate, " セントずれます。リストの再生レートを ", \
    " cents; a list rate of ") \
  X(kWarnLoopPitchTail, "Hz にすると正確になります。", \
    " Hz makes it exact.") \
  X(kWarnAutoloop, "ループがないので、見つけたループ ", \
    "The file has no loop; the loop found, ") \
  X(kWarnAutoloopTo, " - ", \
    " - ") \
  X(kWarnAutoloopSeam, " (継ぎ目 ", \
    " (seam ") \
  X(kWarnAutoloopDb, " dB)", \
    " dB)") \
  X(kWarnAutoloopDbAnd, " dB、", \
    " dB, ") \
  X(kWarnAutoloopPeriods, " 周期)", \
    " periods)") \
  X(kWarnAutoloopQuiet, "、最も大きい部分より ", \
    ", ") \
  X(kWarnAutoloopQuietDb, " dB 小さい)", \
    " dB below the loudest part)") \
  X(kWarnAutoloopTail, " を設定します。", \
    ", is set.") \
  X(kWarnNoSteadyPart, "ループにできる定常部分が見つかりません。ループなしでリンクします。", \
    "No steady part to loop was found; linked without a loop.") \
  X(kWarnNoLoopToCrossfade, "ループがないので、クロスフェードしません。", \
    "The tone has no loop, so it is not crossfaded.") \
  X(kWarnCrossfadeCut, "クロスフェードをループの長さと開始位置に合わせて ", \
    "The crossfade is cut to ") \
  X(kWarnCrossfadeCutTail, " サンプルにします。", \
    " samples, to fit the loop's length and its start.") \
  X(kWarnRawNotCrossfaded, "--crossfade は音声ファイルの音色だけにかかります。.PC8 や .FPV などはそのままのバイトでリンクします。", \
    "--crossfade applies to audio files alone: raw samples and .FPV files link exactly as their bytes are.") \
  X(kWarnRemarkNamesFile, "行頭に # がないので注釈として読みました。この行のファイルはリンクされません。", \
    "This line does not begin with #, so it is read as a remark; its file is not linked.") \
  X(kWarnAudioAsRaw, "オーディオファイルの名前ですが、オーディオファイルとして読めません。RAWデータとしてリンクします。", \
    "The name says audio, but the file cannot be read as audio; it is linked as raw data.") \
  X(kWarnTonesDropped, "音色は128個までです。リンクされない音色の数: ", \
    "A bank holds 128 tones; tones left out: ") \
  X(kPziHeaderBuilding, "ＰＺＩヘッダー作成中", \
    "Building the PZI header") \
  X(kP86HeaderBuilding, "Ｐ８６ヘッダー作成中\n", \
    "Building the P86 header\n") \
  X(kConvertToP86, ".PZI → .P86", \
    ".PZI -> .P86") \
  X(kConvertToPzi, ".P86 → .PZI", \
    ".P86 -> .PZI") \
  X(kConverting, " コンバートをします。\n", \
    " conversion\n") \
  X(kConvertRunning, "コンバート実行します。\n", \
    "Converting.\n") \
  X(kInfoColumns, "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n", \
    "\nTone:Top Adr  Size     Loop St. Loop Ed. Rate\n")

// Turns one row into one constant; the kDone row becomes inline constexpr Message
// kDone{"終了しました。\n", "Done.\n"}; with the semicolon supplied here because the rows have no
// separators. inline gives the program a single object per message although many sources include
// this header; constexpr alone would give each source its own copy. As the values are fixed at
// compile time, no start-up code has to run first, and messages.cpp can build its constexpr array
// from them.
#define KORVEX_DECLARE_MESSAGE(name, japanese, english) inline constexpr Message name{japanese, english};
// Declares the whole table in this namespace, so it must stay below struct Message, whose complete
// type the constants need, and above the #undef of the helper macro. No semicolon follows, as each
// declaration brings its own. A name used in two rows stops the build as a redefinition, and
// removing a row breaks each place that still uses it, so the table cannot drift from its users
// unnoticed. all_texts lists the messages in the same order as the rows.
KORVEX_MESSAGES(KORVEX_DECLARE_MESSAGE)
#undef KORVEX_DECLARE_MESSAGE

// The whole catalogue, so that it can be checked at once.
std::span<const Message> all_texts();

}  // namespace korvex::msg
