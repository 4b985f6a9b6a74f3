#include "features/chat/composer/composer_drafts.h"

#include "services_context.h"

namespace korvantis::chat {

ComposerDrafts* ComposerDrafts::of(const ServicesContext& services)
{
    return services.shared<ComposerDrafts>([] { return std::make_unique<ComposerDrafts>(); });
}

void ComposerDrafts::keep(const DraftKey& key, const ComposerDraft& draft)
{
    if (draft.isEmpty() || !key.isValid())
        m_drafts.remove(key);
    else
        m_drafts.insert(key, draft);
}

} // namespace korvantis::chat
