/*
 * Builds a repeatable English-looking text from a small linear congruential generator with a
 * constant seed. The draws pick a paragraph's width and sentence count, then words, capitals and
 * commas, while a greedy wrap gathers the words into lines; at the end the lines are cut to the
 * wanted count and joined. All draws share one seed, so their order is part of the result: an
 * added, dropped or moved call to the generator changes the text from there on, and with it the
 * figures measured on it.
 */
#include "bench_document.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace foliant::bench {

namespace {

// Common English words, so that the lines read as prose and a search finds
// what a reader would look for.
// clang-format off
constexpr auto kWords = std::to_array<const char*>({
    "the", "of", "and", "a", "to", "in", "is", "that", "it", "was", "for", "on", "are", "as",
    "with", "his", "they", "at", "be", "this", "from", "have", "or", "by", "one", "had", "not",
    "but", "what", "all", "were", "when", "we", "there", "can", "an", "your", "which", "their",
    "said", "if", "do", "will", "each", "about", "how", "up", "out", "them", "then", "she",
    "many", "some", "so", "these", "would", "other", "into", "has", "more", "her", "two",
    "like", "him", "see", "time", "could", "no", "make", "than", "first", "been", "its", "who",
    "now", "people", "my", "made", "over", "did", "down", "only", "way", "find", "use", "may",
    "water", "long", "little", "very", "after", "words", "called", "just", "where", "most",
    "know", "get", "through", "back", "much", "before", "go", "good", "new", "write", "our",
    "used", "me", "man", "too", "any", "day", "same", "right", "look", "think", "also",
    "around", "another", "came", "come", "work", "three", "word", "must", "because", "does",
    "part", "even", "place", "well", "such", "here", "take", "why", "things", "help", "put",
    "years", "different", "away", "again", "off", "went", "old", "number", "great", "tell",
    "men", "say", "small", "every", "found", "still", "between", "name", "should", "home",
    "big", "give", "air", "line", "set", "own", "under", "read", "last", "never", "us", "left",
    "end", "along", "while", "might", "next", "sound", "below", "saw", "something", "thought",
    "both", "few", "those", "always", "looked", "show", "large", "often", "together", "asked",
    "house", "don't", "world", "going", "want", "school", "important", "until", "form",
    "food", "keep", "children", "feet", "land", "side", "without", "boy", "once", "animals",
    "life", "enough", "took", "sometimes", "four", "head", "above", "kind", "began", "almost",
    "live", "page", "got", "earth", "need", "far", "hand", "high", "year", "mother", "light",
    "parts", "country", "father", "let", "night", "following", "picture", "being", "study",
    "second", "eyes", "soon", "times", "story", "boys", "since", "white", "days", "ever",
    "paper", "hard", "near", "sentence", "better", "best", "across", "during", "today",
    "others"});
// clang-format on

// Paragraphs wrap at a width of 31 to 120 columns, chosen for each.
constexpr int kNarrowest = 31;
constexpr int kWidest = 120;

}  // namespace

std::string BenchmarkDocument() {
  uint32_t seed = kBenchmarkLines;
  const auto random = [&seed](int below) {
    seed = seed * 1103515245u + 12345u;
    // The low eight bits are dropped because they repeat quickly in a generator modulo a power of
    // two; the lowest one just alternates. The result runs from 0 to below - 1, so below must be
    // positive.
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(below));
  };
  std::vector<std::string> lines;
  while (static_cast<int>(lines.size()) < kBenchmarkLines) {
    // The bounds give random(90), 0 to 89, hence a width of 31 to 120 with both ends included.
    const auto width = static_cast<std::size_t>(kNarrowest + random(kWidest - kNarrowest + 1));
    const int sentences = 2 + random(6);
    std::string line;
    for (int sentence = 0; sentence < sentences; ++sentence) {
      const int words = 5 + random(14);
      for (int i = 0; i < words; ++i) {
        // A copy, since the capital and the punctuation are written into it and the table is
        // constant.
        std::string word = kWords[static_cast<std::size_t>(random(kWords.size()))];
        if (i == 0) {
          word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        }
        // The last word of a sentence makes no draw for a comma, so this test also decides how far
        // the seed advances.
        if (i == words - 1) {
          word += '.';
        } else if (random(12) == 0) {
          word += ',';
        }
        // The punctuation is already on the word and counts towards the width; the 1 is the
        // joining space. At width 31, a line of 26 characters takes a word of 4 (26 + 1 + 4 = 31)
        // and wraps one of 5.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
          lines.push_back(line);
          line.clear();
        }
        if (!line.empty()) {
          line += ' ';
        }
        line += word;
      }
    }
    // The rest of the paragraph; it holds at least the word just added, so it is not empty.
    lines.push_back(line);
    lines.emplace_back();
  }
  // Whole paragraphs are added, so the last one can overshoot; the surplus lines are cut here, if
  // need be in mid-sentence.
  lines.resize(kBenchmarkLines);
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace foliant::bench
