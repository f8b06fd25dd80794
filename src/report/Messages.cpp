// How an error message is shown to the user.
#include "Messages.h"

std::u16string DisplayedMessage(std::u16string AMessage) {
  if (!AMessage.empty() && AMessage.back() > u'.') AMessage.push_back(u'.');
  return AMessage;
}
