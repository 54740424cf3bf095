#include "transcription/records/WritingStyle.h"

namespace zorel {

std::string_view previewText(WritingStyle style, StyleCategory category) {
  switch (category) {
    case StyleCategory::personalMessages:
      switch (style) {
        case WritingStyle::standard:
        case WritingStyle::formal:
          return "Hey, are you free for lunch tomorrow? Let's do 12 if that works for you.";
        case WritingStyle::casual: return "hey are you free for lunch tomorrow? lets do 12 if that works for you";
        case WritingStyle::excited: return "Hey! Are you free for lunch tomorrow? Let's do 12 if that works for you!";
      }
      break;
    case StyleCategory::workMessages:
      switch (style) {
        case WritingStyle::standard: return "Hey, if you're free, let's chat about the great results.";
        case WritingStyle::casual: return "hey, if you're free lets chat about the great results";
        case WritingStyle::excited: return "Hey, if you're free, let's chat about the great results!";
        case WritingStyle::formal: return "If you are available, let's discuss the results.";
      }
      break;
    case StyleCategory::email:
      switch (style) {
        case WritingStyle::standard:
          return "Hi Alex,\n\nIt was great talking with you today. Looking forward to our next chat.\n\nBest,\nMary";
        case WritingStyle::casual:
          return "hi Alex, it was great talking with you today. looking forward to our next chat.\n\nbest,\nMary";
        case WritingStyle::excited:
          return "Hi Alex,\n\nIt was great talking with you today! Looking forward to our next chat!\n\nBest,\nMary";
        case WritingStyle::formal:
          return "Dear Alex,\n\nIt was great speaking with you today. I look forward to our next conversation.\n\n"
                 "Best regards,\nMary";
      }
      break;
    case StyleCategory::general:
      switch (style) {
        case WritingStyle::standard:
          return "So far, I'm enjoying the new workout routine.\n\nI'm excited for tomorrow's workout, especially "
                 "after a full night of rest.";
        case WritingStyle::casual:
          return "so far i'm enjoying the new workout routine. i'm excited for tomorrow's workout, especially after "
                 "a full night of rest.";
        case WritingStyle::excited:
          return "So far, I'm enjoying the new workout routine!\n\nI'm excited for tomorrow's workout, especially "
                 "after a full night of rest!";
        case WritingStyle::formal:
          return "So far, I am enjoying the new workout routine.\n\nI am excited for tomorrow's workout, especially "
                 "after a full night of rest.";
      }
      break;
  }
  return {};
}

}  // namespace zorel
