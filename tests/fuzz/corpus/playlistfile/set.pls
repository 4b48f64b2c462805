[playlist]
File1=/m/a.mp3
Title1=profile
File2=rel/b.mp3
NumberOfEntries=2
