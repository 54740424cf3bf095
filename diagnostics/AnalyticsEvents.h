#pragma once
// The shared vocabulary of analytics events: every event name the
// application sends and the property keys and fixed values each carries.
// Senders use these names instead of spelling the texts again.
//
//   Analytics::track(AnalyticsEvent::transcriptionCompleted,
//                    {{AnalyticsProperty::wordCount, std::to_string(words)}, ...});
//
// Events sent with Analytics::track go out as telemetry signals and, except
// "AI.Processing.started", as product-analytics events; property values are
// text (numbers in decimal, flags "true"/"false"). The product-analytics-only
// events go through captureProductAnalyticsEvent.
namespace zorel {

namespace AnalyticsEvent {
// Sent with Analytics::track.
inline constexpr const char* appLaunched = "App.launched";
inline constexpr const char* appInstalled = "App.installed";
inline constexpr const char* appSessionStarted = "App.sessionStarted";
inline constexpr const char* transcriptionCompleted = "Transcription.completed";
inline constexpr const char* aiProcessingStarted = "AI.Processing.started";
inline constexpr const char* aiProcessingCompleted = "AI.Processing.completed";
inline constexpr const char* aiProcessingFailed = "AI.Processing.failed";
inline constexpr const char* modelSelected = "Model.selected";
inline constexpr const char* modelDownloadStarted = "Model.Download.started";
inline constexpr const char* modelDownloadCompleted = "Model.Download.completed";
inline constexpr const char* modelDownloadFailed = "Model.Download.failed";
inline constexpr const char* errorOccurred = "Error.occurred";
inline constexpr const char* permissionActivationSuccess = "Permission.Activation.Success";
inline constexpr const char* permissionActivationRestartRequired = "Permission.Activation.RestartRequired";
inline constexpr const char* permissionActivationRestartFailed = "Permission.Activation.RestartFailed";
inline constexpr const char* quickActionTriggered = "QuickAction.triggered";
inline constexpr const char* remoteNoticeReceived = "RemoteNotice.received";
inline constexpr const char* remoteNoticeClicked = "RemoteNotice.clicked";
inline constexpr const char* remoteNoticeDismissed = "RemoteNotice.dismissed";
inline constexpr const char* onboardingStarted = "Onboarding.started";
inline constexpr const char* onboardingStepViewed = "Onboarding.stepViewed";
inline constexpr const char* onboardingSkippedPermissions = "Onboarding.skippedPermissions";
inline constexpr const char* onboardingCompleted = "Onboarding.completed";

// Product analytics only.
inline constexpr const char* transcriptionMilestone = "Engagement.transcriptionMilestone";
inline constexpr const char* aiProcessingMilestone = "Engagement.aiProcessingMilestone";
inline constexpr const char* set = "$set";
inline constexpr const char* aiGeneration = "$ai_generation";
inline constexpr const char* dictationCompleted = "Dictation.completed";
inline constexpr const char* deliveryTargetClass = "delivery_target_class";
inline constexpr const char* educationTipShown = "education_tip_shown";
inline constexpr const char* educationTipDismissed = "education_tip_dismissed";
inline constexpr const char* educationTipAction = "education_tip_action";
inline constexpr const char* educationLessonCompleted = "education_lesson_completed";
inline constexpr const char* educationPracticeCompleted = "education_practice_completed";
inline constexpr const char* educationPracticeOpened = "education_practice_opened";
inline constexpr const char* educationDraftIntroShown = "education_draft_intro_shown";
inline constexpr const char* educationGuideAction = "education_guide_action";
inline constexpr const char* milestoneShown = "milestone_shown";
}  // namespace AnalyticsEvent

namespace AnalyticsProperty {
// App.launched
inline constexpr const char* onboardingComplete = "onboardingComplete";
inline constexpr const char* quickActionsEnabled = "quickActionsEnabled";
inline constexpr const char* aiProcessingEnabled = "aiProcessingEnabled";
inline constexpr const char* totalTranscriptions = "total_transcriptions";
inline constexpr const char* aiProvider = "ai_provider";  // "openrouter", "custom", "chatgpt"
inline constexpr const char* aiModel = "ai_model";
inline constexpr const char* aiSpeedTier = "ai_speed_tier";  // "fast", "balanced", "lowCost"
// Transcription.completed
inline constexpr const char* modelId = "modelId";
inline constexpr const char* wordCount = "wordCount";
inline constexpr const char* durationSeconds = "durationSeconds";
inline constexpr const char* dictationPipeline = "dictation_pipeline";  // "batch_tdt", "streaming_tdt", "streaming_eou"
inline constexpr const char* stopToFinalMs = "stop_to_final_ms";
inline constexpr const char* streamingFallbackUsed = "streaming_fallback_used";
inline constexpr const char* streamingErrorType = "streaming_error_type";  // "none" when none
inline constexpr const char* asrModelUsed = "asr_model_used";
// The voice model's four properties (several events).
inline constexpr const char* voiceModelArtifact = "voice_model_artifact";
inline constexpr const char* voiceModelRepository = "voice_model_repository";
inline constexpr const char* voiceModelRevision = "voice_model_revision";
inline constexpr const char* voiceModelVariant = "voice_model_variant";
// AI.Processing.* request profile and outcome
inline constexpr const char* endpointProfile = "endpoint_profile";
inline constexpr const char* completionTokenField = "completion_token_field";
inline constexpr const char* temperatureOmitted = "temperature_omitted";
inline constexpr const char* inputTokens = "input_tokens";    // "unknown" when not reported
inline constexpr const char* outputTokens = "output_tokens";  // "unknown" when not reported
inline constexpr const char* contextWaitMs = "context_wait_ms";
inline constexpr const char* memoryFetchMs = "memory_fetch_ms";
inline constexpr const char* promptBuildMs = "prompt_build_ms";
inline constexpr const char* networkRequestMs = "network_request_ms";
inline constexpr const char* responseDecodeMs = "response_decode_ms";
inline constexpr const char* aiTotalMs = "ai_total_ms";
inline constexpr const char* attemptCount = "attempt_count";
inline constexpr const char* errorType = "error_type";
inline constexpr const char* failureCategory = "failure_category";
inline constexpr const char* httpStatus = "http_status";        // "none" when absent
inline constexpr const char* urlErrorCode = "url_error_code";   // "none" when absent
// Model.selected and Model.Download.*
inline constexpr const char* voiceModel = "voiceModel";
inline constexpr const char* modelSize = "modelSize";
inline constexpr const char* previousModel = "previousModel";
inline constexpr const char* downloadMethod = "download_method";  // "brannowick_modelhub"
inline constexpr const char* durationMs = "duration_ms";
inline constexpr const char* errorDomain = "error_domain";
inline constexpr const char* errorCode = "error_code";
// Error.occurred
inline constexpr const char* source = "source";  // "ASRService"
inline constexpr const char* errorTypeCamel = "errorType";  // "transcriptionFailed", "dictationInferenceDeadline"
inline constexpr const char* errorDomainCamel = "errorDomain";
inline constexpr const char* errorCodeCamel = "errorCode";
inline constexpr const char* inferencePhase = "inference_phase";
inline constexpr const char* timeoutSeconds = "timeout_seconds";  // one decimal
// Permission.Activation.*
inline constexpr const char* restartRequired = "restartRequired";
inline constexpr const char* error = "error";
// QuickAction.triggered
inline constexpr const char* actionName = "actionName";
inline constexpr const char* actionType = "actionType";
// RemoteNotice.*
inline constexpr const char* noticeId = "notice_id";
// Onboarding.*
inline constexpr const char* step = "step";
inline constexpr const char* stepNumber = "stepNumber";
inline constexpr const char* direction = "direction";  // "back" when the user stepped back
inline constexpr const char* microphoneGranted = "microphoneGranted";
inline constexpr const char* accessibilityGranted = "accessibilityGranted";
inline constexpr const char* confirmedSkipDialog = "confirmedSkipDialog";
inline constexpr const char* allPermissionsGranted = "allPermissionsGranted";
// Engagement milestones (integers)
inline constexpr const char* milestone = "milestone";
inline constexpr const char* totalCount = "totalCount";
// Dictation.completed
inline constexpr const char* dictationId = "dictation_id";
inline constexpr const char* outcome = "outcome";
inline constexpr const char* failureReason = "failure_reason";
inline constexpr const char* usesAI = "uses_ai";
inline constexpr const char* asrMs = "asr_ms";
inline constexpr const char* processingMs = "processing_ms";
inline constexpr const char* totalDurationMs = "total_duration_ms";
inline constexpr const char* restoredAfterCancel = "restored_after_cancel";
inline constexpr const char* stopToDeliveryMs = "stop_to_delivery_ms";
inline constexpr const char* releaseToVdownMs = "release_to_vdown_ms";
inline constexpr const char* hotTailMs = "hot_tail_ms";
}  // namespace AnalyticsProperty

}  // namespace zorel
