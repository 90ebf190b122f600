// The start-up program: fills HANDOVER from defaults and the config file.
namespace tc {}
