// Screenshots of the idle screen: written below.
